#include "boxscanner.h"

#include "framecodec.h"

namespace vell {

ScanResult BoxScanner::scan(const std::uint8_t *data, std::size_t size)
{
    ScanResult result;
    std::size_t offset = 0;
    ParsedFrame frame;
    for (;;) {
        const ParseOutcome outcome = FrameCodec::parse(data, size, offset, frame, result.reason, false);
        if (outcome == ParseOutcome::End) break;
        if (outcome == ParseOutcome::Damaged || outcome == ParseOutcome::Undecodable) {
            result.stop = outcome == ParseOutcome::Damaged ? ScanResult::Stop::Damaged : ScanResult::Stop::Undecodable;
            break;
        }
        ++result.frames;
        if (frame.deletion) {
            if (result.index.erase(frame.key) > 0) ++result.deletedEntries;
        } else {
            auto [it, inserted] = result.index.try_emplace(std::move(frame.key));
            if (!inserted) ++result.deletedEntries;
            it->second = FrameSlot{offset, frame.length, frame.valueAt};
        }
        offset += frame.length;
    }
    result.stopOffset = offset;
    return result;
}

}  // namespace vell
