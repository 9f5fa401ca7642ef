// The two lists of bank files the editor keeps in the settings store: the ten most recently
// loaded banks ("PresetRecent%d", newest first) and the ten user bank slots ("UserFXB%d").
// The list rules are pure over a BankList, so they are tested without a preferences file.
// [UI]
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace editor::banks {

constexpr int kListSize = 10;
constexpr const char* kEmptyEntry = "Empty";

// (slot, path) pairs to store together.
using SlotChanges = std::vector<std::pair<int, std::string>>;

// Ten path slots. read, write and write_all may throw (a settings failure).
class BankList {
  public:
    virtual ~BankList() = default;
    virtual std::string read(int slot) = 0;
    virtual void write(int slot, const std::string& path) = 0;
    // Stores every change at once (one write of the preferences file); a failure stores none.
    virtual void write_all(const SlotChanges& changes) = 0;
};

// The recent banks: a list that the editor also changes by itself (prune_missing).
class RecentBankList : public BankList {
  public:
    // Stores changes the user did not ask for at once, in one write that never waits for another
    // program's hold on the preferences file and never touches a file that stays unread; false
    // when nothing was stored (a later try may store them). Never throws a settings failure.
    virtual bool write_back_all(const SlotChanges& changes) = 0;
};

// "PresetRecent0".."PresetRecent9" of the settings store. A slot never written is no entry
// and reads as "", as an empty one does.
class RecentBanksSetting : public RecentBankList {
  public:
    std::string read(int slot) override;
    void write(int slot, const std::string& path) override;
    void write_all(const SlotChanges& changes) override;
    bool write_back_all(const SlotChanges& changes) override;
};

// The recent banks as one editor shows them: the stored list, or, once a prune could not be
// stored, the pruned list, so that no gone bank shows and menu position n stays entry n of
// what is shown. A change the user makes meanwhile stores the whole list as shown with it, in
// one write. show_stored() goes back to the stored list: each opening of the window does, so its
// prune tries again.
class ShownRecentBanks : public RecentBankList {
  public:
    explicit ShownRecentBanks(RecentBankList& stored) : stored_(stored) {}
    std::string read(int slot) override;
    void write(int slot, const std::string& path) override;
    void write_all(const SlotChanges& changes) override;
    bool write_back_all(const SlotChanges& changes) override;
    void show_stored() { unstored_.reset(); }

  private:
    using Entries = std::array<std::string, kListSize>;
    // What to store for `changes`: they alone, or with a list shown but unstored, all of it.
    SlotChanges to_store(const SlotChanges& changes) const;

    RecentBankList& stored_;
    std::optional<Entries> unstored_; // the list shown, when the store holds another
};

// "UserFXB0".."UserFXB9" of the settings store; a slot never written reads as "".
class UserBanksSetting : public BankList {
  public:
    std::string read(int slot) override;
    void write(int slot, const std::string& path) override;
    void write_all(const SlotChanges& changes) override;
};

// Whether a file exists at a path (check_file_path by default; tests give their own).
using FileExists = std::function<bool(const std::string&)>;
FileExists default_file_exists();

using MenuTexts = std::array<std::string, kListSize>;

// The rules below store what they change in one write_all, and nothing when nothing changes.

// A loaded bank goes to the top: every copy already in the list leaves its place, the other
// entries follow in their order with the empty ones closed up behind them and a bank listed
// twice kept at its first place only, and a new bank in a full list pushes the tenth entry out.
// A failed read or write ends it quietly; false then.
bool move_to_top(BankList& list, const std::string& path);

// Removes entry n (0..9; others do nothing): the later entries move up and the tenth becomes
// empty. An entry whose successor cannot be read keeps its value; a failed write leaves the
// list as it was.
void remove_entry(BankList& list, int n);

// Removes, from the last entry to the first, each entry that names a file that has gone (as
// remove_entry does); an empty entry is no entry and stays as it is, and an entry that cannot
// be read is emptied in its place. The user did not ask for it: what changed is stored with
// write_back_all, and a write that does not happen leaves the stored list as it was.
void prune_missing(RecentBankList& list, const FileExists& exists);

// The texts of the two recent menus: the file name of each entry that names an existing file,
// else "Empty". An entry that cannot be read shows "Empty" too, so every entry keeps its
// place and menu position n always stands for entry n.
MenuTexts recent_menu_texts(BankList& list, const FileExists& exists);

// Empties every entry; true for each entry emptied (a failed write leaves it and its menu
// entries as they were).
std::array<bool, kListSize> clear_all(BankList& list);

// The user banks menu's texts: "%d: %s" (slot from 1, the file name) for a slot that names an
// existing ".fxb" file, else "%d: Empty"; a failed read gives "%d: Empty".
MenuTexts user_bank_menu_texts(BankList& list, const FileExists& exists);

// Whether a user bank slot counts: a file exists there with the extension ".fxb".
bool user_bank_usable(const std::string& path, const FileExists& exists);

// The message for a bank that could not be loaded: the long form when the file name (not the
// folder) contains "x64".
std::string load_failure_message(const std::string& path);

} // namespace editor::banks
