// Brings back the intact frames of a box's kept-aside bytes.
//
// When the open finds a damaged frame it cuts the box file there and keeps the bytes from
// that frame on in NAME.vell.damaged-<UTC time>: intact frames after the damage included.
// Every frame carries its own length and checksum, so those frames can be found again by
// trying each offset after the damage until a frame's checksum holds. A salvage re-applies
// them to the box in their order, oldest kept-aside file first, then renames each file to
// NAME.vell.salvaged-<same time> so that it is never applied twice (its bytes stay).
#pragma once

#include "store/boxfile.h"
#include "store/framecodec.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vell {

// A run of kept-aside bytes that holds no readable frame.
struct UnreadableBytes {
    std::uint64_t offset = 0;  // in the kept-aside file
    std::uint64_t length = 0;
    std::string reason;        // why the first frame tried there was not read
};

// The intact frames of kept-aside bytes, in file order, and what lies between them.
struct FoundFrames {
    std::vector<ParsedFrame> frames;  // decoded; offsets in the kept-aside bytes
    std::vector<UnreadableBytes> unreadable;
};

struct SalvageReport {
    struct KeptAsideFile {
        std::filesystem::path path;     // as it was found
        std::filesystem::path movedTo;  // NAME.vell.salvaged-..., once applied
        std::uint64_t bytes = 0;
        std::uint64_t frames = 0;       // intact frames found in it
        std::vector<UnreadableBytes> unreadable;
    };
    std::vector<KeptAsideFile> files;
    // The keys of the frames applied, by what the salvage changed for them in the end.
    std::vector<Key> restored;    // hold a value from the kept-aside frames (new or different)
    std::vector<Key> deleted;     // were in the box and a kept-aside deletion removed them
    std::uint64_t unchanged = 0;  // the box already held what the frames left

    std::uint64_t unreadableBytes() const;
};

class BoxSalvage {
public:
    // Finds every intact frame in bytes that may start and be interrupted by damage.
    static FoundFrames findFrames(const std::uint8_t *data, std::size_t size);

    // The kept-aside files of a box (NAME.vell.damaged-*), oldest first.
    static std::vector<std::filesystem::path> keptAsideFiles(const std::filesystem::path &root,
                                                             std::string_view name);

    // Re-applies the frames of every kept-aside file of an open box. On an error the report
    // still tells what was applied up to it. The frames are applied
    // as the box's newest changes, so this belongs right after the recovery that set them
    // aside: a key changed since then takes the kept-aside value again.
    static bool salvage(BoxFile &box, SalvageReport &report, std::string *error);

    // Opens the box as the program does (taking its lock; a box that is damaged again is
    // recovered first) and salvages it.
    static bool salvage(const std::filesystem::path &root, std::string_view name, SalvageReport &report,
                        std::string *error, BoxFile::OpenFailure *failure = nullptr);
};

}  // namespace vell
