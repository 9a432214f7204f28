#include "boxscanner.h"

#include "framecodec.h"

namespace vell {

ScanResult BoxScanner::scan(const std::uint8_t *data, std::size_t size)
{
    ScanResult result;
    result.index.reserve(size / 256);  // a guess at the key count, to spare most regrowing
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
        FrameSlot slot{offset, frame.length, frame.valueAt, 0};
        const std::string_view key = FrameIndex::keyBytes(data, slot);
        slot.hash = FrameIndex::hashKey(key);
        if (frame.deletion) {
            if (result.index.erase(data, key, slot.hash)) ++result.deletedEntries;
        } else if (result.index.upsert(data, slot)) {
            ++result.deletedEntries;
        }
        offset += frame.length;
    }
    result.stopOffset = offset;
    return result;
}

}  // namespace vell
