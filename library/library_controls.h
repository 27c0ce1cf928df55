// The library window's controls: one row per control with its name, kind,
// caption (a label's text for the control it names), place and size in
// pixels. The window is built from this table; it has no artwork of its own.
#pragma once

#include <array>
#include <string_view>

namespace kw {

inline constexpr int LibraryWindowWidth = 780;
inline constexpr int LibraryWindowHeight = 478;

enum class LibraryControlKind {
    Label,
    Edit,
    Combo,
    EditableCombo,
    Check,
    Spin,
    List,
    Notes,
    Button,
    Progress,
    Status,
    Differences
};

enum class LibraryAction {
    None,
    Search,         // typing searches name, tags and sources
    FilterCategory, // the category filter
    FilterTag,      // the tag filter
    FilterFavourites,
    FilterRating, // the lowest rating shown
    List,         // the entries
    EditName,     // the selected entry's parts
    EditCategory,
    EditTags,
    EditRating,
    EditFavourite,
    EditNotes,
    Apply,       // stores the edited parts
    Take,        // the selected tone becomes the current tone
    ToneB,       // the selected tone becomes tone B of Merge and Morph
    Close,       // the tone from before comes back
    ExportFiles, // the selected entries as single tone files into a folder
    ExportBank,  // the selected entries as one bank file
    Delete,      // the selected entries go, asked first
    Compare,     // the parameters in which two selected entries differ
    Differences, // what Compare found
    Progress,    // an import's progress
    CancelImport,
    Status, // the last import's report
    Count
};

struct LibraryControl {
    std::string_view name;
    LibraryControlKind kind;
    std::string_view caption; // a label's text, a button's or box's caption
    int left;
    int top;
    int width;
    int height;
    LibraryAction action; // a label: the control it names
};

using K = LibraryControlKind;
using A = LibraryAction;
// clang-format off
inline constexpr std::array<LibraryControl, 34> libraryControls{{
    {"Lib_Label_Search", K::Label, "&Search:", 4, 8, 62, 20, A::Search},
    {"Lib_Search", K::Edit, "", 68, 4, 210, 24, A::Search},
    {"Lib_Label_Category", K::Label, "Categor&y:", 286, 8, 64, 20, A::FilterCategory},
    {"Lib_Category", K::Combo, "", 352, 4, 128, 24, A::FilterCategory},
    {"Lib_Label_Tag", K::Label, "T&ag:", 4, 36, 62, 20, A::FilterTag},
    {"Lib_Tag", K::Combo, "", 68, 32, 110, 24, A::FilterTag},
    {"Lib_Favourites", K::Check, "Fa&vourites only", 186, 32, 120, 24, A::FilterFavourites},
    {"Lib_Label_Rating", K::Label, "Rat&ing at least:", 310, 36, 104, 20, A::FilterRating},
    {"Lib_Rating", K::Spin, "", 420, 32, 60, 24, A::FilterRating},
    {"Lib_List", K::List, "Tones in the library", 4, 62, 476, 382, A::List},
    {"Lib_Status", K::Status, "Import report", 4, 450, 476, 24, A::Status},
    {"Lib_Label_Name", K::Label, "&Name:", 488, 8, 70, 20, A::EditName},
    {"Lib_Name", K::Edit, "", 560, 4, 130, 24, A::EditName},
    {"Lib_Label_EditCategory", K::Label, "Cat&egory:", 488, 36, 70, 20, A::EditCategory},
    {"Lib_EditCategory", K::EditableCombo, "", 560, 32, 130, 24, A::EditCategory},
    {"Lib_Label_Tags", K::Label, "Ta&gs:", 488, 64, 70, 20, A::EditTags},
    {"Lib_Tags", K::Edit, "", 560, 60, 216, 24, A::EditTags},
    {"Lib_Label_EditRating", K::Label, "&Rating:", 488, 92, 70, 20, A::EditRating},
    {"Lib_EditRating", K::Spin, "", 560, 88, 60, 24, A::EditRating},
    {"Lib_Favourite", K::Check, "Fav&ourite", 630, 88, 120, 24, A::EditFavourite},
    {"Lib_Label_Notes", K::Label, "Notes:", 488, 120, 70, 20, A::EditNotes},
    {"Lib_Notes", K::Notes, "", 560, 116, 216, 58, A::EditNotes},
    {"Lib_Button_Apply", K::Button, "A&pply", 560, 180, 100, 26, A::Apply},
    {"Lib_Button_ToneB", K::Button, "&Use as tone B", 668, 180, 108, 26, A::ToneB},
    {"Lib_Button_Take", K::Button, "&Take", 488, 218, 140, 26, A::Take},
    {"Lib_Button_Close", K::Button, "Close", 636, 218, 140, 26, A::Close},
    {"Lib_Button_ExportFiles", K::Button, "E&xport files...", 488, 250, 140, 26, A::ExportFiles},
    {"Lib_Button_ExportBank", K::Button, "Export &bank...", 636, 250, 140, 26, A::ExportBank},
    {"Lib_Button_Delete", K::Button, "&Delete...", 488, 282, 140, 26, A::Delete},
    {"Lib_Button_Compare", K::Button, "&Compare", 636, 282, 140, 26, A::Compare},
    {"Lib_Label_Differences", K::Label, "Di&fferences:", 488, 318, 140, 20, A::Differences},
    {"Lib_Differences", K::Differences, "", 488, 338, 288, 106, A::Differences},
    {"Lib_Progress", K::Progress, "Import progress", 488, 450, 186, 24, A::Progress},
    {"Lib_Button_CancelImport", K::Button, "Cance&l import", 680, 449, 96, 26, A::CancelImport},
}};
// clang-format on

// The list's columns and their widths.
inline constexpr std::array<std::string_view, 5> libraryColumnTitles{"Name", "Category", "Tags",
                                                                     "Rating", "Source"};
inline constexpr std::array<int, 5> libraryColumnWidths{96, 86, 90, 52, 130};

} // namespace kw
