/*
 * Keeps the undo and redo history of card moves and stores it as JSON. A Record holds parallel
 * lists of cards, origin stacks and layer numbers, where the lowest layer is the newest movement;
 * undo works from the lowest layer up and redo from the highest down. Undo shifts the last record
 * to redoList together with the places its cards lay in, Redo makes the move again and shifts it
 * back, and Add empties redoList. Loading takes two steps: text becomes plain ids, then the ids
 * are resolved against the board. One bad entry rejects its whole list.
 */
#include "play/record_list.h"

#include <fmt/format.h>
#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <string_view>

#include "foundation/kx_log.h"
#include "foundation/msg_type.h"
#include "foundation/stored_json.h"
#include "table/card.h"
#include "table/card_game.h"
#include "table/share_data.h"
#include "table/stack.h"

// ---- stored form

namespace {

// A log line at a level chosen at run time.
template <typename... Args>
void LogAt(KXLog::Level level, fmt::format_string<Args...> format, Args&&... args) {
    // Tested before formatting, so a disabled level does not pay for building the text.
    if (KXLog::IsEnabled(level))
        KXLog::Write(level, fmt::format(format, std::forward<Args>(args)...));
}

// One stored record from its JSON object; throws on a list that is not a short list of integers.
RecordSaveData RecordFromObject(const nlohmann::json& o, size_t n) {
    if (!o.is_object()) throw std::runtime_error(fmt::format("entry {} is not an object", n));
    RecordSaveData r;
    auto list = [&](const char* key, std::vector<int>& v) {
        // A missing key leaves the list empty; whether that is acceptable is decided later, in
        // RecordFromSave.
        if (!o.contains(key)) return;
        const nlohmann::json& l = o.at(key);
        // The length is checked before the conversion, so an oversized list is never copied. A
        // value that is not an array passes this test, and get throws on it.
        if (l.is_array() && l.size() > kMaxRecordListLength)
            throw std::runtime_error(fmt::format("entry {} lists {} {}", n, l.size(), key));
        v = l.get<std::vector<int>>();
    };
    list("cards", r.cards);
    list("origins", r.origins);
    list("orders", r.orders);
    list("flips", r.flips);
    return r;
}

// The ordered JSON type keeps the keys in the order they are set here, where the plain one would
// sort them.
nlohmann::ordered_json RecordToObject(const RecordSaveData& r) {
    nlohmann::ordered_json o;
    o["cards"] = r.cards;
    o["origins"] = r.origins;
    o["orders"] = r.orders;
    o["flips"] = r.flips;
    return o;
}

// The newest kMaxStoredRecords entries of a stored list, each read by `read`; nullopt (logged
// with `what`) when the text is too long or does not read.
template <class T, class Read>
std::optional<std::vector<T>> ListFromJson(const std::string& text, const char* what,
                                           KXLog::Level level, Read&& read) {
    // Checked before parsing, so the cost of a huge text is not paid.
    if (text.size() > kMaxStoredRecordsText) {
        LogAt(level, "Stored {} records are {} bytes, more than the {} read; they are dropped",
              what, text.size(), kMaxStoredRecordsText);
        return std::nullopt;
    }
    try {
        const nlohmann::json j = StoredJson::Parse(text);
        if (!j.is_array()) throw std::runtime_error("not an array");
        // Entries are stored oldest first, so skipping from the front keeps the newest. With three
        // entries above the limit, first is 3.
        const size_t first = j.size() > kMaxStoredRecords ? j.size() - kMaxStoredRecords : 0;
        if (first > 0)
            KXLog::Warning("Stored {} list holds {} records; the oldest {} are dropped", what,
                           j.size(), first);
        std::vector<T> out;
        out.reserve(j.size() - first);
        // The reader receives the position in the stored array, not in out, so an error message
        // names the entry as it stands in the text.
        for (size_t n = first; n < j.size(); ++n) out.push_back(read(j[n], n));
        return out;
    } catch (const std::exception& e) {
        // Parser errors and the readers' own throws both end here, and entries already read are
        // lost with the list: a history with a gap could not be undone in order.
        LogAt(level, "Stored {} records are unreadable and are dropped: {}", what, e.what());
        return std::nullopt;
    }
}

}  // namespace

std::string RecordsToJson(const std::vector<RecordSaveData>& records) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const RecordSaveData& r : records) out.push_back(RecordToObject(r));
    return out.dump();
}

std::optional<std::vector<RecordSaveData>> RecordsFromJson(const std::string& text) {
    return ListFromJson<RecordSaveData>(text, "undo", KXLog::Level::Error, RecordFromObject);
}

std::string RedoToJson(const std::vector<RedoSaveData>& entries) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const RedoSaveData& e : entries) {
        // A redo entry is a record's object with further keys, which lets RedoFromJson read the
        // common part with RecordFromObject.
        nlohmann::ordered_json o = RecordToObject(e.record);
        o["destinations"] = e.destinations;
        o["places"] = e.places;
        o["score"] = e.score;
        o["step"] = e.step;
        out.push_back(std::move(o));
    }
    return out.dump();
}

std::optional<std::vector<RedoSaveData>> RedoFromJson(const std::string& text) {
    return ListFromJson<RedoSaveData>(
        text, "redo", KXLog::Level::Warning, [](const nlohmann::json& o, size_t n) {
            RedoSaveData e;
            e.record = RecordFromObject(o, n);
            // Unlike the lists of a record, destinations and places are required and must match
            // cards in length, because Redo uses one index for all of them. As cards was already
            // limited in length, these are limited too.
            if (!o.contains("destinations") || !o.at("destinations").is_array() ||
                o.at("destinations").size() != e.record.cards.size())
                throw std::runtime_error(fmt::format("entry {} has no destination per card", n));
            e.destinations = o.at("destinations").get<std::vector<int>>();
            if (!o.contains("places") || !o.at("places").is_array() ||
                o.at("places").size() != e.record.cards.size())
                throw std::runtime_error(fmt::format("entry {} has no place per card", n));
            e.places = o.at("places").get<std::vector<int>>();
            if (!o.contains("score") || !o.at("score").is_number_integer() || !o.contains("step") ||
                !o.at("step").is_number_integer())
                throw std::runtime_error(fmt::format("entry {} lacks its score or step", n));
            e.score = o.at("score").get<int>();
            e.step = o.at("step").get<int>();
            return e;
        });
}

// ---- Record

RecordList::Record::Record(const std::vector<Card*>& cards)
    : cardList(cards), moveOrder(cards.size(), 0) {
    // The origin is the stack each card is on right now, so this constructor must run before the
    // cards are moved.
    for (Card* c : cards) originsStackList.push_back(c->stack);
}

RecordList::Record::Record(const std::vector<Card*>& cards, Stack* origin)
    : cardList(cards), originsStackList(cards.size(), origin), moveOrder(cards.size(), 0) {}

RecordList::Record::Record(const std::vector<Card*>& cards, const std::vector<Stack*>& origins)
    : cardList(cards), originsStackList(origins), moveOrder(cards.size(), 0) {
    // Keeps the lists parallel: missing origins become null and surplus ones are cut. A card with
    // a null origin is not moved by an undo.
    originsStackList.resize(cardList.size(), nullptr);
}

// Puts a later movement into the same record as a new layer 0 and pushes the existing layers up by
// one. A record of A and B with layers 0, 0 becomes C, A, B with layers 0, 1, 1, so an undo
// returns C first and then A and B together.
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

// Takes back only the flips; the cards themselves are returned by UndoMore, one layer a call.
void RecordList::Record::Undo() {
    // A flip is taken back by turning the card face down again (which also takes its points).
    for (Card* c : flipCards)
        if (c->isUp) c->FlipWithAnim();
    if (EventManager* bus = EventManager::Exists() ? EventManager::Instance() : nullptr)
        bus->PostMessage(MsgType::Game_Undo);
}

void RecordList::Record::UndoMore(ShareData& board) {
    // An empty list has no minimum, and reading the result of min_element would go past its end.
    if (cardList.empty()) return;
    // Only the cards that share the lowest number go back in this call.
    const int lowest = *std::min_element(moveOrder.begin(), moveOrder.end());
    std::vector<Card*> cards;
    std::vector<Stack*> origins;
    for (size_t i = 0; i < cardList.size(); ++i) {
        if (moveOrder[i] != lowest) continue;
        cards.push_back(cardList[i]);
        origins.push_back(originsStackList[i]);
    }
    const CardGame* game = board.currentGame;
    // Looks at the origins of all layers still in the record, not just this one, and so has to
    // come before the entries are erased.
    bool waste = false;
    for (const Stack* s : originsStackList)
        if (s && game && game->DiscardStacksContain(s->id)) waste = true;

    // Cards without an origin stay where they are, but they are still erased below, so that the
    // record shrinks and the loop in Undo comes to an end.
    std::vector<Card*> movable;
    std::vector<Stack*> targets;
    for (size_t i = 0; i < cards.size(); ++i)
        if (origins[i]) {
            movable.push_back(cards[i]);
            targets.push_back(origins[i]);
        }
    board.MoveToStack(movable, targets, ShareData::OPTION_UNDO, true, ShareData::kMoveSeconds);
    if (waste) {
        // Each call puts its node behind its siblings in order, so of these three kWaste1 ends up
        // last.
        for (int id : {klondike::kWaste3, klondike::kWaste2, klondike::kWaste1})
            if (Stack* s = board.StackById(id)) s->node()->SetAsLastSibling();
    }
    // Erases by value, which relies on the lowest layer standing at the front of the lists, as
    // AddInFront leaves it. With origins X, Y, X and layers 0, 1, 1, the first X goes, and Y, X
    // still match the remaining cards.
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

// Cards and stacks are written as ids, since pointers mean nothing in the next run.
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

// A new record is a new move: what was undone before it can no longer be made again.
void RecordList::Add(const std::vector<Card*>& cards) {
    redoList.clear();
    records.emplace_back(cards);
}
void RecordList::Add(const std::vector<Card*>& cards, Stack* origin) {
    redoList.clear();
    records.emplace_back(cards, origin);
}
void RecordList::Add(const std::vector<Card*>& cards, const std::vector<Stack*>& origins) {
    redoList.clear();
    records.emplace_back(cards, origins);
}

// Joins a follow-up movement to the last move, so that a single Undo takes back both. With no
// record to join, it starts one.
void RecordList::AddToLastEntry(const std::vector<Card*>& cards,
                                const std::vector<Stack*>& origins) {
    if (records.empty()) records.emplace_back(cards, origins);
    else records.back().AddInFront(cards, origins);
}

void RecordList::AddToLastEntry(Card* card, Stack* origin) {
    AddToLastEntry(std::vector<Card*>{card}, std::vector<Stack*>{origin});
}

// A flip is undone with the move it belongs to; with no record there is no such move and the flip
// is not kept.
void RecordList::AddFlip(Card* card) {
    if (!records.empty()) records.back().AddFlip(card);
}

// Looks through the last maxRecords records, newest first, for the card having left that stack.
// The loop stops before index 0, so the first record is not considered: 5 records and a limit of 3
// check 4, 3 and 2, while 3 records check only 2 and 1.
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

// Without counters, a later Redo of this move gives back a score and step of 0.
bool RecordList::Undo() { return Undo(0, 0); }

bool RecordList::Undo(int scoreBefore, int stepBefore) {
    if (records.empty()) return false;
    // A copy is needed because UndoMore empties the original layer by layer, while Redo needs the
    // complete move.
    RedoEntry redo{records.back(), {}, {}, {scoreBefore, stepBefore}};
    const Record& whole = redo.record;
    // Null marks a card that the undo does not move; Redo skips such entries.
    redo.destinations.assign(whole.cardList.size(), nullptr);
    redo.places.assign(whole.cardList.size(), 0);
    // The flips first (announced with "Game_Undo"), then each layer, newest first, each followed
    // by "Game_Undo" as well; once the record is empty HasMoreToUndo drops it.
    records.back().Undo();
    while (HasMoreToUndo()) {
        // Where the cards of the layer about to go back lie now is where a redo puts them.
        const std::vector<int>& left = records.back().moveOrder;
        // This is the layer UndoMore is about to take. Layer numbers are not changed while
        // undoing, so they can be compared with those of the complete copy.
        const int lowest = *std::min_element(left.begin(), left.end());
        for (size_t i = 0; i < whole.cardList.size(); ++i)
            if (whole.moveOrder[i] == lowest && whole.originsStackList[i]) {
                Stack* on = whole.cardList[i]->stack;
                // Must be read before UndoMore moves the cards. For a card with two layers, the
                // second pass sees it where its older movement had put it, which is the right
                // destination for that layer.
                redo.destinations[i] = on;
                redo.places[i] = on ? on->GetIndexOfCard(whole.cardList[i]) : 0;
            }
        UndoMore();
        if (EventManager* bus = EventManager::Exists() ? EventManager::Instance() : nullptr)
            bus->PostMessage(MsgType::Game_Undo);
    }
    redoList.push_back(std::move(redo));
    return true;
}

std::optional<RecordList::Counters> RecordList::Redo() {
    if (redoList.empty()) return std::nullopt;
    // Taken off the list before the checks, so the entry is used up whether or not the move can be
    // made.
    RedoEntry entry = std::move(redoList.back());
    redoList.pop_back();
    Record& r = entry.record;
    // The undo left every card it moved on its origin (that of the card's oldest layer, for a
    // card moved in more than one); a card elsewhere means the table changed under the list, and
    // making the move again would scatter cards.
    auto oldestLayerOf = [&r](const Card* card) {
        int oldest = -1;
        for (size_t k = 0; k < r.cardList.size(); ++k)
            if (r.cardList[k] == card) oldest = std::max(oldest, r.moveOrder[k]);
        return oldest;
    };
    // A card moved from A to B and then to C has origin A in layer 1 and B in layer 0. After the
    // undo it lies on A, so only the entry of the higher layer is compared and the one naming B is
    // passed over.
    for (size_t i = 0; i < r.cardList.size(); ++i)
        if (entry.destinations[i] && r.moveOrder[i] == oldestLayerOf(r.cardList[i]) &&
            r.cardList[i]->stack != r.originsStackList[i]) {
            KXLog::Warning(
                "Redo: card {} lies on stack {}, not on {} where the undo left it; the redo list "
                "is dropped",
                r.cardList[i]->Id(), r.cardList[i]->GetStackId(),
                r.originsStackList[i] ? r.originsStackList[i]->id : -1);
            // The other entries go as well: they were undone earlier, so they follow this move in
            // play and start from the position it would have made.
            redoList.clear();
            return std::nullopt;
        }
    // The layers in the order they were first made: the oldest (highest order) first.
    std::vector<int> orders(r.moveOrder);
    std::sort(orders.begin(), orders.end(), std::greater<int>());
    // Adjacent equal numbers collapse after the sort: layers 0, 1, 1 become 1, 0, one pass for
    // each layer.
    orders.erase(std::unique(orders.begin(), orders.end()), orders.end());
    const CardGame* game = board_.currentGame;
    bool waste = false;
    for (int order : orders) {
        // The layer's cards lowest place first, so each stack is built up as it was (a record
        // lists the cards in the order its undo puts them back, which is not always that one).
        std::vector<size_t> layer;
        for (size_t i = 0; i < r.cardList.size(); ++i)
            if (r.moveOrder[i] == order && entry.destinations[i]) layer.push_back(i);
        // Stable, so cards with equal places keep the order of the record.
        std::stable_sort(layer.begin(), layer.end(),
                         [&](size_t a, size_t b) { return entry.places[a] < entry.places[b]; });
        std::vector<Card*> cards;
        std::vector<Stack*> targets;
        for (size_t i : layer) {
            cards.push_back(r.cardList[i]);
            targets.push_back(entry.destinations[i]);
            if (game && game->DiscardStacksContain(entry.destinations[i]->id)) waste = true;
        }
        // Moved as an undo move: not recorded, and the points it reckons are replaced by the
        // counters the caller gives back.
        if (!cards.empty())
            board_.MoveToStack(cards, targets, ShareData::OPTION_UNDO, true,
                               ShareData::kMoveSeconds);
    }
    if (waste) {
        for (int id : {klondike::kWaste3, klondike::kWaste2, klondike::kWaste1})
            if (Stack* s = board_.StackById(id)) s->node()->SetAsLastSibling();
    }
    // Done after the moves, when the cards that lay on top have left.
    for (Card* c : r.flipCards)
        if (!c->isUp) c->Flip(true, true);
    // Pushed directly and not through Add, which would clear the redo entries still waiting.
    records.push_back(std::move(r));
    return entry.before;
}

// Not a plain question: when the last record has nothing left it is removed here. A further call
// would then speak of the move before it, so a loop must stop at the first false, as Undo does.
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

// Turns stored ids back into pointers, or gives nothing at the first id the board does not know.
// The list name chooses the log level as well as the wording.
std::optional<RecordList::Record> RecordList::RecordFromSave(const RecordSaveData& r,
                                                             const char* list) const {
    // A damaged undo list is an error; a damaged redo list only costs the redo.
    const KXLog::Level level =
        std::string_view(list) == "undo" ? KXLog::Level::Error : KXLog::Level::Warning;
    // Only too few origins are refused; surplus ones are ignored, because the loop below runs over
    // the cards.
    if (r.origins.size() < r.cards.size()) {
        LogAt(level, "Stored {0} record has {1} cards but {2} origins; the {0} list is dropped",
              list, r.cards.size(), r.origins.size());
        return std::nullopt;
    }
    std::vector<Card*> cards;
    std::vector<Stack*> origins;
    for (size_t i = 0; i < r.cards.size(); ++i) {
        Card* c = board_.CardById(r.cards[i]);
        Stack* s = board_.StackById(r.origins[i]);
        if (!c || !s) {
            LogAt(level,
                  "Stored {0} record names card {1} / stack {2} that do not exist; the {0} list is "
                  "dropped",
                  list, r.cards[i], r.origins[i]);
            return std::nullopt;
        }
        cards.push_back(c);
        origins.push_back(s);
    }
    Record rec(cards, origins);
    // Cards without a stored order fall into layer 0 and so go back in the first step of an undo.
    for (size_t i = 0; i < rec.moveOrder.size(); ++i)
        rec.moveOrder[i] = i < r.orders.size() ? r.orders[i] : 0;
    for (int f : r.flips) {
        Card* c = board_.CardById(f);
        if (!c) {
            LogAt(level,
                  "Stored {0} record flips card {1} that does not exist; the {0} list is "
                  "dropped",
                  list, f);
            return std::nullopt;
        }
        rec.flipCards.push_back(c);
    }
    return rec;
}

bool RecordList::Load(const std::vector<RecordSaveData>& saved) {
    // Cleared before anything is checked, so a failed load leaves an empty history and not the one
    // of an earlier game.
    records.clear();
    std::vector<Record> loaded;
    for (const RecordSaveData& r : saved) {
        std::optional<Record> rec = RecordFromSave(r, "undo");
        if (!rec) return false;
        loaded.push_back(std::move(*rec));
    }
    // Taken over only when every record was resolved, so a partly loaded list is never visible.
    records = std::move(loaded);
    return true;
}

std::vector<RedoSaveData> RecordList::GetRedoSaveData() const {
    std::vector<RedoSaveData> out;
    out.reserve(redoList.size());
    for (const RedoEntry& e : redoList) {
        RedoSaveData d;
        d.record = e.record.GetSaveData();
        // A card without a destination is written as -1, which LoadRedo reads back as null.
        for (const Stack* s : e.destinations) d.destinations.push_back(s ? s->id : -1);
        d.places = e.places;
        d.score = e.before.score;
        d.step = e.before.step;
        out.push_back(std::move(d));
    }
    return out;
}

bool RecordList::LoadRedo(const std::vector<RedoSaveData>& saved) {
    // As in Load, the old list goes first and the new one is taken over whole, so a failure leaves
    // no redo at all.
    redoList.clear();
    std::vector<RedoEntry> loaded;
    for (const RedoSaveData& d : saved) {
        std::optional<Record> rec = RecordFromSave(d.record, "redo");
        if (!rec) return false;
        // Checked here as well as in RedoFromJson, since the argument is plain data that need not
        // have come from text, and Redo indexes both lists by card.
        if (d.destinations.size() != rec->cardList.size() ||
            d.places.size() != rec->cardList.size()) {
            KXLog::Warning(
                "Stored redo record has {} cards but {} destinations and {} places; the redo "
                "list is dropped",
                rec->cardList.size(), d.destinations.size(), d.places.size());
            return false;
        }
        RedoEntry e{std::move(*rec), {}, d.places, {d.score, d.step}};
        for (int id : d.destinations) {
            // A negative id stands for no destination and is accepted, whereas an id from 0 up
            // that the board does not know rejects the list.
            Stack* s = id < 0 ? nullptr : board_.StackById(id);
            if (id >= 0 && !s) {
                KXLog::Warning(
                    "Stored redo record names stack {} that does not exist; the redo "
                    "list is dropped",
                    id);
                return false;
            }
            e.destinations.push_back(s);
        }
        loaded.push_back(std::move(e));
    }
    redoList = std::move(loaded);
    return true;
}
