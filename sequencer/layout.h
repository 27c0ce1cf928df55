// The sequencer window's layout: one row per element, read from
// sequencer_layout.def, the same table the window's artwork is drawn from.
#pragma once

#include <string_view>

namespace kw {

enum class SeqKind {
    Window,
    Matrix,
    Key,
    Clock,
    NewButton,
    NewLabel,
    Tempo,
    TempoLabel,
    RangeList,
    TransList,
    Title,
    Led,
    StartButton,
    StopButton,
    ButtonIcon,
    Legend,
    CheckBox,
    SyncList,  // what the steps follow
    SyncState, // what they follow now, in words
};

struct SeqElement {
    std::string_view name;
    int index; // -1 for a single element
    SeqKind kind;
    int left;
    int top;
    int width;
    int height;
    std::string_view label; // printed beside it on the background
};

inline constexpr SeqElement SequencerLayout[] = {
#define SEQ_ELEMENT(name, index, kind, left, top, width, height, label)                            \
    {#name, index, SeqKind::kind, left, top, width, height, label},
#include "sequencer/sequencer_layout.def"
#undef SEQ_ELEMENT
};

// The row of `name` (and `index`); the window row when there is none.
constexpr const SeqElement& seqElement(std::string_view name, int index = -1) {
    for (const SeqElement& e : SequencerLayout)
        if (e.name == name && e.index == index)
            return e;
    return SequencerLayout[0];
}

namespace layout_checks {
constexpr bool keysLevelWithTheirRows() {
    for (int i = 0; i <= 12; ++i) {
        const SeqElement& k = seqElement("Seq_Keys", i);
        if (k.name != "Seq_Keys" || k.left != 2 || k.top != 19 + 12 * (12 - i) || k.width != 38 ||
            k.height != 12)
            return false;
    }
    return true;
}
constexpr bool indicatorsAboveTheirSteps() {
    for (int k = 0; k < 8; ++k) {
        const SeqElement& c = seqElement("Seq_Clock", k);
        if (c.name != "Seq_Clock" || c.left != 44 + 12 * k || c.top != 5 || c.width != 10 ||
            c.height != 10)
            return false;
    }
    return true;
}
static_assert(keysLevelWithTheirRows());
static_assert(indicatorsAboveTheirSteps());
static_assert(seqElement("Seq_Matrix").width == 8 * 12 - 1);
static_assert(seqElement("Seq_Matrix").height == 13 * 12 - 1);
} // namespace layout_checks

} // namespace kw
