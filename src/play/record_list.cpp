#include "play/record_list.h"

#include <fmt/format.h>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "foundation/kx_log.h"
#include "foundation/msg_type.h"
#include "foundation/stored_json.h"
#include "table/card.h"
#include "table/card_game.h"
#include "table/share_data.h"
#include "table/stack.h"

// ---- stored form

std::string RecordsToJson(const std::vector<RecordSaveData>& records) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const RecordSaveData& r : records) {
        nlohmann::ordered_json o;
        o["cards"] = r.cards;
        o["origins"] = r.origins;
        o["orders"] = r.orders;
        o["flips"] = r.flips;
        out.push_back(std::move(o));
    }
    return out.dump();
}

std::optional<std::vector<RecordSaveData>> RecordsFromJson(const std::string& text) {
    if (text.size() > kMaxStoredRecordsText) {
        KXLog::Error("Stored undo records are {} bytes, more than the {} read; they are dropped",
                     text.size(), kMaxStoredRecordsText);
        return std::nullopt;
    }
    try {
        const nlohmann::json j = StoredJson::Parse(text);
        if (!j.is_array()) throw std::runtime_error("not an array");
        const size_t first = j.size() > kMaxStoredRecords ? j.size() - kMaxStoredRecords : 0;
        if (first > 0)
            KXLog::Warning("Stored undo list holds {} records; the oldest {} are dropped", j.size(),
                           first);
        std::vector<RecordSaveData> out;
        out.reserve(j.size() - first);
        for (size_t n = first; n < j.size(); ++n) {
            const nlohmann::json& o = j[n];
            if (!o.is_object())
                throw std::runtime_error(fmt::format("entry {} is not an object", n));
            RecordSaveData r;
            auto list = [&](const char* key, std::vector<int>& v) {
                if (!o.contains(key)) return;
                const nlohmann::json& l = o.at(key);
                if (l.is_array() && l.size() > kMaxRecordListLength)
                    throw std::runtime_error(fmt::format("entry {} lists {} {}", n, l.size(), key));
                v = l.get<std::vector<int>>();
            };
            list("cards", r.cards);
            list("origins", r.origins);
            list("orders", r.orders);
            list("flips", r.flips);
            out.push_back(std::move(r));
        }
        return out;
    } catch (const std::exception& e) {
        KXLog::Error("Stored undo records are unreadable and are dropped: {}", e.what());
        return std::nullopt;
    }
}

// ---- Record

RecordList::Record::Record(const std::vector<Card*>& cards)
    : cardList(cards), moveOrder(cards.size(), 0) {
    for (Card* c : cards) originsStackList.push_back(c->stack);
}

RecordList::Record::Record(const std::vector<Card*>& cards, Stack* origin)
    : cardList(cards), originsStackList(cards.size(), origin), moveOrder(cards.size(), 0) {}

RecordList::Record::Record(const std::vector<Card*>& cards, const std::vector<Stack*>& origins)
    : cardList(cards), originsStackList(origins), moveOrder(cards.size(), 0) {
    originsStackList.resize(cardList.size(), nullptr);
}

void RecordList::Record::AddInFront(const std::vector<Card*>& cards,
                                    const std::vector<Stack*>& stacks) {
    std::vector<Card*> c(cards);
    std::vector<Stack*> s(stacks);
    s.resize(c.size(), nullptr);
    std::vector<int> o(c.size(), 0);
    for (size_t i = 0; i < cardList.size(); ++i) {
        c.push_back(cardList[i]);
        s.push_back(originsStackList[i]);
        o.push_back(moveOrder[i] + 1);
    }
    cardList = std::move(c);
    originsStackList = std::move(s);
    moveOrder = std::move(o);
}

void RecordList::Record::Undo() {
    // A flip is taken back by turning the card face down again (which also takes its points).
    for (Card* c : flipCards)
        if (c->isUp) c->FlipWithAnim();
    if (EventManager* bus = EventManager::Exists() ? EventManager::Instance() : nullptr)
        bus->PostMessage(MsgType::Game_Undo);
}

void RecordList::Record::UndoMore(ShareData& board) {
    if (cardList.empty()) return;
    const int lowest = *std::min_element(moveOrder.begin(), moveOrder.end());
    std::vector<Card*> cards;
    std::vector<Stack*> origins;
    for (size_t i = 0; i < cardList.size(); ++i) {
        if (moveOrder[i] != lowest) continue;
        cards.push_back(cardList[i]);
        origins.push_back(originsStackList[i]);
    }
    const CardGame* game = board.currentGame;
    bool waste = false;
    for (const Stack* s : originsStackList)
        if (s && game && game->DiscardStacksContain(s->id)) waste = true;

    std::vector<Card*> movable;
    std::vector<Stack*> targets;
    for (size_t i = 0; i < cards.size(); ++i)
        if (origins[i]) {
            movable.push_back(cards[i]);
            targets.push_back(origins[i]);
        }
    board.MoveToStack(movable, targets, ShareData::OPTION_UNDO, true, ShareData::kMoveSeconds);
    if (waste) {
        for (int id : {klondike::kWaste3, klondike::kWaste2, klondike::kWaste1})
            if (Stack* s = board.StackById(id)) s->node()->SetAsLastSibling();
    }
    auto eraseFirst = [](auto& list, const auto& value) {
        auto it = std::find(list.begin(), list.end(), value);
        if (it != list.end()) list.erase(it);
    };
    for (size_t i = 0; i < cards.size(); ++i) {
        eraseFirst(cardList, cards[i]);
        eraseFirst(originsStackList, origins[i]);
        eraseFirst(moveOrder, lowest);
    }
}

RecordSaveData RecordList::Record::GetSaveData() const {
    RecordSaveData r;
    for (const Card* c : cardList) r.cards.push_back(c->Id());
    for (const Stack* s : originsStackList) r.origins.push_back(s ? s->id : -1);
    r.orders = moveOrder;
    for (const Card* c : flipCards) r.flips.push_back(c->Id());
    return r;
}

// ---- RecordList

RecordList::RecordList(ShareData& board) : board_(board) {}
RecordList::~RecordList() = default;

void RecordList::Add(const std::vector<Card*>& cards) { records.emplace_back(cards); }
void RecordList::Add(const std::vector<Card*>& cards, Stack* origin) {
    records.emplace_back(cards, origin);
}
void RecordList::Add(const std::vector<Card*>& cards, const std::vector<Stack*>& origins) {
    records.emplace_back(cards, origins);
}

void RecordList::AddToLastEntry(const std::vector<Card*>& cards,
                                const std::vector<Stack*>& origins) {
    if (records.empty()) records.emplace_back(cards, origins);
    else records.back().AddInFront(cards, origins);
}

void RecordList::AddToLastEntry(Card* card, Stack* origin) {
    AddToLastEntry(std::vector<Card*>{card}, std::vector<Stack*>{origin});
}

void RecordList::AddFlip(Card* card) {
    if (!records.empty()) records.back().AddFlip(card);
}

bool RecordList::MovedRecentlyFrom(int cardId, int stackId, int maxRecords) const {
    const int n = static_cast<int>(records.size());
    for (int i = n - 1; i >= 1 && i >= n - maxRecords; --i) {
        const Record& r = records[i];
        for (size_t k = 0; k < r.cardList.size(); ++k)
            if (r.cardList[k]->Id() == cardId && r.originsStackList[k] &&
                r.originsStackList[k]->id == stackId)
                return true;
    }
    return false;
}

bool RecordList::Undo() {
    if (records.empty()) return false;
    // The flips first (announced with "Game_Undo"), then each layer, newest first, each followed
    // by "Game_Undo" as well; once the record is empty HasMoreToUndo drops it.
    records.back().Undo();
    while (HasMoreToUndo()) {
        UndoMore();
        if (EventManager* bus = EventManager::Exists() ? EventManager::Instance() : nullptr)
            bus->PostMessage(MsgType::Game_Undo);
    }
    return true;
}

bool RecordList::HasMoreToUndo() {
    if (records.empty()) return false;
    if (records.back().HasMoreToDo()) return true;
    records.pop_back();
    return false;
}

void RecordList::UndoMore() {
    if (!records.empty()) records.back().UndoMore(board_);
}

std::vector<RecordSaveData> RecordList::GetSaveData() const {
    std::vector<RecordSaveData> out;
    out.reserve(records.size());
    for (const Record& r : records) out.push_back(r.GetSaveData());
    return out;
}

bool RecordList::Load(const std::vector<RecordSaveData>& saved) {
    records.clear();
    auto card = [this](int id) { return board_.CardById(id); };
    auto stack = [this](int id) { return board_.StackById(id); };
    std::vector<Record> loaded;
    for (const RecordSaveData& r : saved) {
        if (r.origins.size() < r.cards.size()) {
            KXLog::Error("Stored undo record has {} cards but {} origins; the undo list is dropped",
                         r.cards.size(), r.origins.size());
            return false;
        }
        std::vector<Card*> cards;
        std::vector<Stack*> origins;
        for (size_t i = 0; i < r.cards.size(); ++i) {
            Card* c = card(r.cards[i]);
            Stack* s = stack(r.origins[i]);
            if (!c || !s) {
                KXLog::Error(
                    "Stored undo record names card {} / stack {} that do not exist; the undo list "
                    "is dropped",
                    r.cards[i], r.origins[i]);
                return false;
            }
            cards.push_back(c);
            origins.push_back(s);
        }
        Record rec(cards, origins);
        for (size_t i = 0; i < rec.moveOrder.size(); ++i)
            rec.moveOrder[i] = i < r.orders.size() ? r.orders[i] : 0;
        for (int f : r.flips) {
            Card* c = card(f);
            if (!c) {
                KXLog::Error(
                    "Stored undo record flips card {} that does not exist; the undo list is "
                    "dropped",
                    f);
                return false;
            }
            rec.flipCards.push_back(c);
        }
        loaded.push_back(std::move(rec));
    }
    records = std::move(loaded);
    return true;
}
