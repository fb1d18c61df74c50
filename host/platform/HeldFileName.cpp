/*
 * Holds a file's name through a new shared NameHold that moves into `held` only when HoldByName
 * reports it held; held elsewhere and unavailable leave `held` untouched.
 */
#include "api/PlatformFiles.hpp"

#include "platform/NameHold.hpp"

namespace Platform {

FileNameHold HoldFileName(const std::filesystem::path& file, HeldFileName& held) {
    auto hold = std::make_shared<NameHold>();
    switch (HoldByName(file, *hold)) {
    case HoldOutcome::Held:
        held.hold = std::move(hold);
        return FileNameHold::Held;
    case HoldOutcome::HeldElsewhere:
        return FileNameHold::HeldElsewhere;
    case HoldOutcome::Unavailable:
        break;
    }
    return FileNameHold::Unavailable;
}

} // namespace Platform
