#pragma once
// The undo history. Every user action that changes the table leaves one record: for each card it
// moved, the stack the card came from, in layers (0 newest, undone first), and the cards turned
// face up as a consequence. Undo takes a whole record back in one call, layer by layer, and posts
// "Game_Undo" after the flips and after each layer.
//
// Each undone record goes onto the redo list with the stacks its cards were taken off, so Redo
// can make the move again; a new record (a new move) or a reset empties the redo list.

#include <optional>
#include <string>
#include <vector>

#include "foundation/event_manager.h"
#include "table/table_services.h"

class ShareData;

// The stored form of one record (card and stack ids).
struct RecordSaveData {
    std::vector<int> cards;
    std::vector<int> origins;
    std::vector<int> orders;
    std::vector<int> flips;
    bool operator==(const RecordSaveData&) const = default;
};

// The stored form of one redo entry: the undone record, the stack each of its cards lay on
// before the undo (-1: a card the undo left where it was) and its place in that stack (0 the
// bottom), and the score and step count before the undo, which a redo gives back.
struct RedoSaveData {
    RecordSaveData record;
    std::vector<int> destinations;
    std::vector<int> places;
    int score = 0;
    int step = 0;
    bool operator==(const RedoSaveData&) const = default;
};

// How much of a stored undo history is read back: the newest kMaxStoredRecords records (older ones
// are dropped, logged), from a text of at most kMaxStoredRecordsText characters (a longer one is
// refused unread). One move touches at most the 52 cards, so no list of a record is longer.
constexpr size_t kMaxStoredRecords = 4096;
constexpr size_t kMaxStoredRecordsText = kMaxStoredRecords * 512;
constexpr size_t kMaxRecordListLength = 52;

// `[{"cards":[..],"origins":[..],"orders":[..],"flips":[..]}, ...]`, oldest record first.
std::string RecordsToJson(const std::vector<RecordSaveData>& records);
// nullopt (logged) for text that is not such an array, too long a text, an entry that is not an
// object or a list that is not a short list of integers.
std::optional<std::vector<RecordSaveData>> RecordsFromJson(const std::string& text);
// The redo list: the record's fields plus "destinations", "places", "score" and "step", oldest
// undo first.
std::string RedoToJson(const std::vector<RedoSaveData>& entries);
// nullopt (logged) under the same conditions as RecordsFromJson, or when "destinations" is not as
// long as "cards" (nor "places"), or "score"/"step" are missing or not integers.
std::optional<std::vector<RedoSaveData>> RedoFromJson(const std::string& text);

class RecordList : public IRecordList {
public:
    class Record {
    public:
        explicit Record(const std::vector<Card*>& cards);
        Record(const std::vector<Card*>& cards, Stack* origin);
        Record(const std::vector<Card*>& cards, const std::vector<Stack*>& origins);

        void AddFlip(Card* card) { flipCards.push_back(card); }
        void AddInFront(const std::vector<Card*>& cards, const std::vector<Stack*>& stacks);
        // Turns the flipped cards back, then posts "Game_Undo".
        void Undo();
        // Sends the cards of the lowest layer back to their origins on `board`.
        void UndoMore(ShareData& board);
        bool HasMoreToDo() const { return !cardList.empty(); }
        RecordSaveData GetSaveData() const;

        std::vector<Card*> cardList;
        std::vector<Stack*> originsStackList;
        std::vector<int> moveOrder;
        std::vector<Card*> flipCards;
    };

    // The undo list of the game on `board`.
    explicit RecordList(ShareData& board);
    ~RecordList() override;
    RecordList(const RecordList&) = delete;
    RecordList& operator=(const RecordList&) = delete;

    void Add(const std::vector<Card*>& cards) override;
    void Add(const std::vector<Card*>& cards, Stack* origin);
    void Add(const std::vector<Card*>& cards, const std::vector<Stack*>& origins) override;
    void AddToLastEntry(const std::vector<Card*>& cards,
                        const std::vector<Stack*>& origins) override;
    void AddToLastEntry(Card* card, Stack* origin);
    void AddFlip(Card* card) override;
    bool MovedRecentlyFrom(int cardId, int stackId, int maxRecords) const override;

    // Takes the newest record back; it goes onto the redo list with the score and step count
    // given here (those before the undo).
    bool Undo();
    bool Undo(int scoreBefore, int stepBefore);
    bool HasMoreToUndo();
    void UndoMore();
    void Reset() {
        records.clear();
        redoList.clear();
    }
    size_t Count() const { return records.size(); }

    // The score and step count a redo gives back.
    struct Counters {
        int score = 0;
        int step = 0;
    };
    // Makes the most recently undone move again, oldest layer first, with the move animation,
    // turns its flipped cards face up and puts its record back on the undo list. nullopt when
    // there is nothing to redo, or (logged; the redo list is emptied) when the cards of the move
    // no longer lie where the undo left them.
    std::optional<Counters> Redo();
    bool CanRedo() const { return !redoList.empty(); }
    size_t RedoCount() const { return redoList.size(); }
    void ClearRedo() { redoList.clear(); }
    std::vector<RedoSaveData> GetRedoSaveData() const;
    // Replaces the redo list by the stored one. An entry naming a card or stack that does not
    // exist, or with fewer origins, destinations or places than cards, rejects the whole redo list
    // (logged; left empty) and false is returned; the undo list is not touched.
    bool LoadRedo(const std::vector<RedoSaveData>& saved);

    std::vector<RecordSaveData> GetSaveData() const;
    // Replaces every record by the stored ones. A record naming a card or stack that does not
    // exist, or with fewer origins than cards, rejects the whole list (logged; the list is left
    // empty) and false is returned.
    bool Load(const std::vector<RecordSaveData>& saved);

    std::vector<Record> records;

    struct RedoEntry {
        Record record;
        // Per card of the record: the stack it lay on before the undo (null: not moved) and its
        // place there; a layer's cards go back onto a stack lowest place first.
        std::vector<Stack*> destinations;
        std::vector<int> places;
        Counters before;
    };
    std::vector<RedoEntry> redoList;

private:
    // A record built from its stored form; nullopt (logged) when it names a card or stack that
    // does not exist or has fewer origins than cards.
    std::optional<Record> RecordFromSave(const RecordSaveData& r, const char* list) const;

    ShareData& board_;
};
