// UserDefault: the persistent key-value settings store (bool, int, float,
// double and text slots) in SQLite. Every write is committed before it returns,
// so a crash loses nothing that was written; writes that belong together go in
// one Transaction, so a crash keeps all of them or none. Main thread only.
//
// Reading a key under another type than it was written with: the numeric slots
// (bool, int, float, double) convert into each other the way C++ does (non-zero
// is true, a true bool is 1, a double read as int is truncated toward zero and
// kept inside the int range); text and numbers do not mix, such a read gives
// the default and a log line.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class UserDefault {
public:
    static constexpr const char* kFileName = "settings.sqlite";

    // Opens <writable path>/settings.sqlite on first use.
    static UserDefault& getInstance();
    // Closes the store; the next getInstance() opens it again (tests, shutdown).
    static void destroyInstance();

    // Opens (or creates) a store at filePath. A corrupt store is moved aside and a
    // fresh one started; if no file can be used, the store lives in memory. Both
    // cases log one line.
    explicit UserDefault(std::string filePath);
    ~UserDefault();
    UserDefault(const UserDefault&) = delete;
    UserDefault& operator=(const UserDefault&) = delete;

    bool getBoolForKey(const std::string& key, bool defaultValue = false);
    int getIntegerForKey(const std::string& key, int defaultValue = 0);
    float getFloatForKey(const std::string& key, float defaultValue = 0.0f);
    double getDoubleForKey(const std::string& key, double defaultValue = 0.0);
    std::string getStringForKey(const std::string& key, const std::string& defaultValue = "");

    void setBoolForKey(const std::string& key, bool value);
    void setIntegerForKey(const std::string& key, int value);
    void setFloatForKey(const std::string& key, float value);
    void setDoubleForKey(const std::string& key, double value);
    void setStringForKey(const std::string& key, const std::string& value);

    // Nothing to do: every write is already committed. Kept for callers that ask.
    void flush() {}

    // Saves that belong together (a score, the count of plays and the coins won). Every
    // write made on the store while one is open is kept when the outermost commits,
    // or not at all: a crash, a failed write or a Transaction left without commit()
    // undoes them all. Reads on this store see the pending writes; other connections
    // (a second copy of the game, the next launch after a crash) see none of them
    // before the commit.
    //
    //     UserDefault::Transaction together(store);
    //     store.setIntegerForKey("plays", store.getIntegerForKey("plays") + 1);
    //     store.setIntegerForKey("coins", coins + won);
    //     together.commit();   // false, with a log line, when nothing was kept
    //
    // Nested ones are savepoints: an inner commit() hands its writes to the outer
    // one, an inner one left uncommitted undoes only its own writes. A write that
    // fails dooms the whole outermost transaction: later writes in it are skipped
    // and its commit() rolls everything back. Scoped, on the main thread; the store
    // must outlive it.
    class Transaction {
    public:
        explicit Transaction(UserDefault& store = UserDefault::getInstance());
        // Rolls back what was not committed.
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

        // True when the writes are kept (a nested one: handed to its outer one).
        // The first call decides; later ones return false.
        bool commit();

    private:
        void rollBack();

        UserDefault& store_;
        int depth_ = 0;  // 1 for the outermost
        bool open_ = false;
    };
    // Open transactions, 0 when every write commits on its own.
    int transactionDepth() const { return txDepth_; }

    // Called after every write has run (committed, or pending in a transaction) with
    // its key: the moments a crash could strike. Tests look at the file from a second
    // connection there. Empty to stop.
    void setWriteObserver(std::function<void(const std::string& key)> observer) {
        writeObserver_ = std::move(observer);
    }

    // One stored key with the type it was written as and its value (a replay's
    // snapshot of the progress a run starts from).
    struct Entry {
        enum class Type { Bool, Int, Float, Double, Text };
        std::string key;
        Type type = Type::Int;
        long long integer = 0;  // Bool (0 or 1) and Int
        double real = 0.0;      // Float and Double; NaN as it reads back
        std::string text;       // Text
        bool operator==(const Entry&) const = default;
    };
    // Every key, in byte order of the keys. Reads only.
    std::vector<Entry> entries();

    const std::string& getFilePath() const { return filePath_; }
    // False when the store fell back to memory and nothing will survive the process.
    bool isPersistent() const { return persistent_; }

private:
    enum class Slot { Bool = 1, Int = 2, Float = 3, Double = 4, Text = 5 };
    struct Stored;

    void open();
    // Opens filePath_ (or memory) and checks it; on failure returns why and leaves db_ null.
    bool tryOpen(const std::string& path, std::string& why, bool& corrupt);
    void closeDb();
    std::string moveAside();

    // Runs one statement of transaction control; false (logged with what) on failure.
    bool execute(const char* sql, const char* what);

    bool read(const std::string& key, Stored& out);
    void logTypeMismatch(const std::string& key, const char* wanted) const;
    // Binds the key and slot, lets bindValue bind parameter 3, runs the upsert.
    template <typename BindValue>
    void write(const std::string& key, Slot slot, BindValue bindValue);

    static std::unique_ptr<UserDefault> instance_;

    std::string filePath_;
    bool persistent_ = false;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* selectStmt_ = nullptr;
    sqlite3_stmt* upsertStmt_ = nullptr;
    int txDepth_ = 0;
    // Writes made in the open outermost transaction.
    int txWrites_ = 0;
    // A write or the begin failed: the outermost transaction can only roll back.
    bool txDoomed_ = false;
    std::function<void(const std::string& key)> writeObserver_;
};

}  // namespace engine
