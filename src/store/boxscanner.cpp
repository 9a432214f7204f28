#include "store/boxscanner.h"

#include "store/framecodec.h"

#include <optional>

namespace vell {

ScanResult BoxScanner::scan(const std::uint8_t *data, std::size_t size)
{
    ScanResult result;
    result.index.reserve(size / 256);  // a guess at the key count, to spare most regrowing

    // Each frame's index entry is applied after the next frame has been parsed, so that
    // the slot it goes into, fetched ahead, has arrived from memory by then. The order in
    // which entries are applied does not change.
    struct Pending {
        FrameSlot slot;
        bool deletion = false;
    };
    std::optional<Pending> pending;
    const auto apply = [&](const Pending &p) {
        if (p.deletion) {
            if (result.index.erase(data, FrameIndex::keyBytes(data, p.slot), p.slot.hash)) ++result.deletedEntries;
        } else if (result.index.upsert(data, p.slot)) {
            ++result.deletedEntries;
        }
    };

    std::size_t offset = 0;
    ParsedFrame frame;
    for (;;) {
        const ParseOutcome outcome = FrameCodec::parse(data, size, offset, frame, result.reason, false);
        if (pending) apply(*pending);
        pending.reset();
        if (outcome == ParseOutcome::End) break;
        if (outcome == ParseOutcome::Damaged || outcome == ParseOutcome::Undecodable) {
            result.stop = outcome == ParseOutcome::Damaged ? ScanResult::Stop::Damaged : ScanResult::Stop::Undecodable;
            break;
        }
        ++result.frames;
        const FrameSlot slot = FrameIndex::slotFor(data, frame);
        result.index.prefetch(slot.hash);
        pending = Pending{slot, frame.deletion};
        offset += frame.length;
    }
    result.stopOffset = offset;
    return result;
}

}  // namespace vell
