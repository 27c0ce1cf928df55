// The controls of the explore windows, one row each: name, caption (the
// access key marked with "&"), place and size in pixels and what it is. Each
// window is built from its table; they have no artwork of their own.
#pragma once

#include <array>
#include <string_view>

namespace kw {

// Chooses the widget the builder creates and how it reads the rest of the row. Label and Status
// both become a QLabel, but a Status wraps its text and takes buddyOrName as its description,
// while a Label takes it as the name of its buddy. Button and Pad are both push buttons, of which
// only the Pad is checkable. A new kind needs its own case in the builder.
enum class ExploreKind { Label, Amount, Button, ToneList, Slider, Status, Pad };

// Rows are filled by position, so the order of the fields is part of both tables. The last two
// have defaults and may be left out, as Explore_B_Label leaves out its tip. The order of the rows
// counts too: widgets are created in it, and Qt's Tab order follows creation unless it is changed.
struct ExploreControl {
    // Becomes the object name by which the windows find the widget, so it must be unique in its
    // table and match the strings used there. BreedWindow puts the pads' names together from
    // "Breed_Pad_" and a number from 1.
    std::string_view name;
    // Shown by labels, status lines, buttons and pads; the builder does not use it for the other
    // kinds, whose rows leave it empty. Access keys must differ within a window, as Qt does not
    // press a button by a key that two controls share.
    std::string_view caption;
    // Counted from the window's top left corner. Explore_Amount starts at 140 and is 80 wide, so
    // it ends at 220, 10 before the Mutate button at 230.
    int left;
    int top;
    int width;
    int height;
    ExploreKind kind;
    // Labels: the control they name (its access key gives it the focus);
    // the others: what assistive tools call them, "" for the caption.
    std::string_view buddyOrName = {};
    // What the control does, its tooltip.
    std::string_view tip = {};
};

// Mutate, Merge and Morph.
inline constexpr int ExploreWindowWidth = 360;
// The Close button ends at 192 + 26 = 218, which leaves a margin of 8; across, 230 + 122 = 352
// leaves 8 of 360.
inline constexpr int ExploreWindowHeight = 226;

// clang-format off
inline constexpr std::array<ExploreControl, 15> exploreControls{{
    {"Explore_Amount_Label", "Mutate &amount:", 8, 10, 128, 22, ExploreKind::Label,
     "Explore_Amount"},
    {"Explore_Amount", "", 140, 10, 80, 22, ExploreKind::Amount, "Mutate amount",
     "How far Mutate and Breed go: the share of the unlocked controls that change and how far "
     "each moves, 1 to 100 %."},
    {"Explore_Button_Mutate", "&Mutate", 230, 8, 122, 26, ExploreKind::Button, "",
     "Mutate: moves a random share of the unlocked controls by a random amount."},
    {"Explore_B_Label", "Tone &B:", 8, 50, 60, 22, ExploreKind::Label, "Explore_B_List"},
    {"Explore_B_List", "", 70, 50, 150, 22, ExploreKind::ToneList, "Tone B",
     "Tone B for Merge and Morph: one of the tones of the file chosen, or the step of the "
     "history or entry of the library handed over."},
    {"Explore_Button_OpenB", "Open &file for B...", 230, 48, 122, 26, ExploreKind::Button, "",
     "Chooses the tone file (a single tone or a bank) tone B comes from."},
    {"Explore_Weight_Label", "Merge &weight of B:", 8, 88, 128, 22, ExploreKind::Label,
     "Explore_Weight"},
    {"Explore_Weight", "", 140, 88, 80, 22, ExploreKind::Amount, "Merge weight of B",
     "The chance that Merge takes each control from tone B, 0 to 100 %."},
    {"Explore_Button_Merge", "Mer&ge", 230, 86, 122, 26, ExploreKind::Button, "",
     "Merge: takes each control from the current tone or from tone B, at random."},
    {"Explore_Morph_Label", "M&orph A to B:", 8, 126, 128, 22, ExploreKind::Label,
     "Explore_Morph"},
    {"Explore_Morph", "", 140, 126, 212, 22, ExploreKind::Slider, "Morph A to B",
     "Morph: from the tone as it was when B was chosen (A, at the left) to tone B (at the right). "
     "Levels and tunes move smoothly, switches flip halfway."},
    {"Explore_Morph_A", "A", 140, 148, 20, 14, ExploreKind::Label, ""},
    {"Explore_Morph_B", "B", 332, 148, 20, 14, ExploreKind::Label, ""},
    {"Explore_Status", "", 8, 166, 344, 20, ExploreKind::Status, "Status"},
    {"Explore_Button_Close", "Close", 230, 192, 122, 26, ExploreKind::Button, "",
     "Closes the window; the tone stays as it is."},
}};
// clang-format on

// Breed: eight pads of children and the commands.
inline constexpr int BreedWindowWidth = 392;
// The hint reaches lowest, to 212 + 34 = 246.
inline constexpr int BreedWindowHeight = 250;
// Pads start 94 apart, their width and a gap of 4: 8, 102, 196, 290. The rows hold the number
// themselves, so a new width must be entered there too.
inline constexpr int BreedPadWidth = 90;
// The upper pads end at 36 + 44 = 80 and the lower ones start at 84; those end at 128, above the
// status line at 134.
inline constexpr int BreedPadHeight = 44;

// clang-format off
inline constexpr std::array<ExploreControl, 17> breedControls{{
    {"Breed_Generation", "", 8, 8, 200, 20, ExploreKind::Status, "Generation"},
    {"Breed_Amount_Label", "Mutate &amount:", 212, 8, 98, 20, ExploreKind::Label, "Breed_Amount"},
    {"Breed_Amount", "", 312, 7, 72, 22, ExploreKind::Amount, "Mutate amount",
     "How far each child moves from its parents, 1 to 100 %."},
    {"Breed_Pad_1", "Child &1", 8, 36, 90, 44, ExploreKind::Pad, "Child 1",
     "Plays child 1; the click also picks it for the next generation or leaves it out."},
    {"Breed_Pad_2", "Child &2", 102, 36, 90, 44, ExploreKind::Pad, "Child 2",
     "Plays child 2; the click also picks it for the next generation or leaves it out."},
    {"Breed_Pad_3", "Child &3", 196, 36, 90, 44, ExploreKind::Pad, "Child 3",
     "Plays child 3; the click also picks it for the next generation or leaves it out."},
    {"Breed_Pad_4", "Child &4", 290, 36, 90, 44, ExploreKind::Pad, "Child 4",
     "Plays child 4; the click also picks it for the next generation or leaves it out."},
    {"Breed_Pad_5", "Child &5", 8, 84, 90, 44, ExploreKind::Pad, "Child 5",
     "Plays child 5; the click also picks it for the next generation or leaves it out."},
    {"Breed_Pad_6", "Child &6", 102, 84, 90, 44, ExploreKind::Pad, "Child 6",
     "Plays child 6; the click also picks it for the next generation or leaves it out."},
    {"Breed_Pad_7", "Child &7", 196, 84, 90, 44, ExploreKind::Pad, "Child 7",
     "Plays child 7; the click also picks it for the next generation or leaves it out."},
    {"Breed_Pad_8", "Child &8", 290, 84, 90, 44, ExploreKind::Pad, "Child 8",
     "Plays child 8; the click also picks it for the next generation or leaves it out."},
    {"Breed_Status", "", 8, 134, 372, 40, ExploreKind::Status, "Status"},
    {"Breed_Button_Next", "&Next generation", 8, 182, 122, 26, ExploreKind::Button, "",
     "Next generation: breeds eight new children from the picked ones."},
    {"Breed_Button_Back", "&Back", 134, 182, 122, 26, ExploreKind::Button, "",
     "Back: returns to the generation before."},
    {"Breed_Button_Keep", "&Keep", 258, 182, 122, 26, ExploreKind::Button, "",
     "Keep: the child last played becomes the current tone."},
    {"Breed_Button_Close", "Close", 258, 216, 122, 26, ExploreKind::Button, "",
     "Closes the window; the tone from before comes back."},
    {"Breed_Hint", "Click a child to hear it and pick it; Space on a focused child does the same.",
     8, 212, 246, 34, ExploreKind::Status, "Hint"},
}};
// clang-format on

} // namespace kw
