/*
 * Steps through a header's options one call at a time, with the caller's OptionWalk holding the
 * position between calls. Each step checks the end of the option area before the held bytes, so an
 * impossible length comes out Bad and a truncated capture Cut.
 */
#include "display/option_walk.h"

namespace {
bool IsSingleByte(const OptionRules& rules, uint8_t type) {
    return type == rules.endType || type == rules.paddingType;
}

// A field of 4 gives 4 * 8 = 32 bytes in neighbour discovery and 4 + 2 = 6 in IPv6 options.
size_t OptionLength(const OptionRules& rules, uint8_t field) {
    size_t length = size_t{field} * rules.lengthUnit;
    return rules.lengthCountsTypeAndLength ? length : length + 2;
}
}  // namespace

bool NextOption(const FrameView& frame, OptionWalk* walk, Option* option) {
    if (walk->done || walk->at >= walk->end || !FrameHolds(frame, walk->at)) {
        walk->done = true;
        return false;
    }
    option->type = FrameByte(frame, walk->at);
    option->offset = walk->at;
    if (IsSingleByte(walk->rules, option->type)) {
        option->length = 1;
        option->status = OptionStatus::Whole;
        walk->done = option->type == walk->rules.endType;
        walk->at += 1;
        return true;
    }
    if (walk->at + 1 >= walk->end) {
        option->length = walk->end - walk->at;
        option->status = OptionStatus::Bad;
        walk->done = true;
        return true;
    }
    if (!FrameHolds(frame, walk->at + 1)) {
        option->length = 1;
        option->status = OptionStatus::Cut;
        walk->done = true;
        return true;
    }
    option->length = OptionLength(walk->rules, FrameByte(frame, walk->at + 1));
    // A length below 2 cannot cover the type and length bytes, and at 0 the walk would never move
    // on.
    if (option->length < 2 || walk->at + option->length > walk->end) {
        option->status = OptionStatus::Bad;
        walk->done = true;
        return true;
    }
    option->status = FrameHoldsAll(frame, walk->at, option->length) ? OptionStatus::Whole : OptionStatus::Cut;
    walk->done = option->status != OptionStatus::Whole;
    walk->at += option->length;
    return true;
}
