#pragma once

// The history of approved-command runs in user defaults: one byte value under "TesmirControl.CommandHistory"
// holding the JSON array of runs, newest first, at most 100. Callers serialise append() (the command runner
// does it on its serial queue).

#include "cleanup/commands/command_records.h"

#include <vector>

namespace tc {

class UserDefaults;

class CommandHistory {
public:
    static constexpr const char* kKey = "TesmirControl.CommandHistory";
    // Where an unreadable stored value is kept before it is first replaced.
    static constexpr const char* kUnreadableKey = "TesmirControl.CommandHistory.unreadable";
    static constexpr int kLimit = 100;

    explicit CommandHistory(UserDefaults& defaults) : defaults_(defaults) {}

    // The stored runs, newest first. Each element is decoded on its own and the ones that do not decode are
    // left out; a missing value, or one that is not a JSON array, gives an empty list.
    std::vector<CommandRun> load() const;

    // Puts `run` first, keeps the first 100 and stores the array. A stored value that is not a JSON array is
    // first copied to kUnreadableKey (and logged); when that copy fails nothing is stored (logged at ERROR).
    // A run that cannot be encoded leaves the store unchanged.
    void append(const CommandRun& run);

private:
    UserDefaults& defaults_;
};

}  // namespace tc
