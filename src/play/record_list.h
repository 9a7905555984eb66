#pragma once
// The undo history. Every user action that changes the table leaves one record: for each card it
// moved, the stack the card came from, in layers (0 newest, undone first), and the cards turned
// face up as a consequence. Undo takes a whole record back in one call, layer by layer, and posts
// "Game_Undo" after the flips and after each layer.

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

    bool Undo();
    bool HasMoreToUndo();
    void UndoMore();
    void Reset() { records.clear(); }
    size_t Count() const { return records.size(); }

    std::vector<RecordSaveData> GetSaveData() const;
    // Replaces every record by the stored ones. A record naming a card or stack that does not
    // exist, or with fewer origins than cards, rejects the whole list (logged; the list is left
    // empty) and false is returned.
    bool Load(const std::vector<RecordSaveData>& saved);

    std::vector<Record> records;

private:
    ShareData& board_;
};
