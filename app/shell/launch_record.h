#pragma once

// The launch steps every kind of run makes: the window-restoration preference, the "launched" entry
// and the first-launch date.

namespace tc {

class Clock;
class TesmirLogger;
class UserDefaults;

inline constexpr const char* kQuitAlwaysKeepsWindowsKey = "NSQuitAlwaysKeepsWindows";
inline constexpr const char* kFirstLaunchDateKey = "firstLaunchDate";

// Writes "NSQuitAlwaysKeepsWindows" = false (no effect on this platform), logs "Tesmir Control launched"
// with the version and build, and stores "firstLaunchDate" (logging "First launch recorded") when the key
// holds nothing at all. Answers whether this was the first launch.
bool recordLaunch(UserDefaults& defaults, TesmirLogger& logger, const Clock& clock);

}  // namespace tc
