// The main window's menu tree: captions with access keys, shortcuts, check
// marks, separators, hidden and disabled items, in order.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "app/main_window.h"

using namespace kw;

namespace {

// One line per visible-or-not item: name|caption|shortcut|flags
QStringList describe(QMenu* menu) {
    // Entries come out in the order the menu holds them, hidden ones and separators included, so
    // comparing the result with a literal list checks order and completeness at once.
    QStringList out;
    for (QAction* a : menu->actions()) {
        // Flags are appended in a fixed order, sep, sub, check, hidden, disabled, each with a
        // trailing blank; trimmed() drops the last one. A hidden separator gives "sep hidden", a
        // greyed checkable item "check disabled". Expected strings have to keep this order.
        QString flags;
        if (a->isSeparator())
            flags += "sep ";
        if (a->menu())
            flags += "sub ";
        if (a->isCheckable())
            flags += "check ";
        if (!a->isVisible())
            flags += "hidden ";
        // The enabled state is left out for hidden items and separators, so their rows don't
        // depend on it: the hidden entry "&1 " reads "hidden" either way.
        if (!a->isEnabled() && a->isVisible() && !a->isSeparator())
            flags += "disabled ";
        // All four parts go into one arg() call, which fills the places in a single pass, so a
        // percent sign in a caption such as "&100 %" can't be taken for a place. toString() gives
        // portable key names, so "Ctrl+Z" doesn't change with the locale. An item without shortcut
        // and flags keeps its bars: "Menu_Tone_Name|&Name...||".
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(a->objectName(), a->isSeparator() ? QString() : a->text(),
                        a->shortcut().toString(), flags.trimmed());
    }
    return out;
}

} // namespace

// Each test builds a bare MainWindow without devices or a start-up run, so the flags are those a
// window has straight from its constructor. That is why Receive is disabled here, while the MIDI
// setup tests find it enabled after startUp().
class MenuTest : public QObject {
    Q_OBJECT
private slots:
    void topLevelMenusInOrder() {
        MainWindow w;
        // Two lists rather than one, so that a failure tells a wrong object name from a wrong
        // caption.
        QStringList names, captions;
        for (QAction* a : w.menuBar()->actions()) {
            names << a->objectName();
            captions << a->text();
        }
        // The parentheses are needed: commas inside braces alone would split the list into several
        // macro arguments.
        QCOMPARE(names, (QStringList{"Menu_File", "Menu_Edit", "Menu_MIDI", "Menu_Tone",
                                     "Menu_Library", "Menu_Windows", "Menu_Help"}));
        QCOMPARE(captions, (QStringList{"&File", "&Edit", "&MIDI", "&Tone", "&Library", "&Windows",
                                        "&Help"}));
    }

    void menuContents_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("items");
        // A submenu takes one line with "sub" here; its entries need a row of their own, as
        // Menu_File_SYX and Menu_File_Seq have.
        QTest::newRow("File") << "Menu_File"
                              << QStringList{
                                     "Menu_File_SYX|&Tone||sub", "Menu_File_Seq|Se&quence||sub",
                                     "Menu_File_Osc|Os&cillator||sub hidden",
                                     "Menu_File_Trenn_2|||sep", "Menu_File_Exit|E&xit|Ctrl+X|"};
        // The numbered entries and the separator above them start hidden. Their captions end in a
        // blank after the digit, which is part of the comparison, as is the one in "Recei&ve "
        // further down.
        QTest::newRow("Tone files") << "Menu_File_SYX"
                                    << QStringList{"Menu_File_SYX_New|&New|Ctrl+N|",
                                                   "Menu_File_SYX_Open|&Open...|Ctrl+O|",
                                                   "Menu_File_SYX_Save|&Save|Ctrl+S|disabled",
                                                   "Menu_File_SYX_SaveAs|Save &as...||",
                                                   "Menu_File_SYX_OpenBank|Open &Bank...||",
                                                   "Menu_File_SYX_Trenn_1|||sep hidden",
                                                   "Menu_File_SYX_1|&1 ||hidden",
                                                   "Menu_File_SYX_2|&2 ||hidden",
                                                   "Menu_File_SYX_3|&3 ||hidden",
                                                   "Menu_File_SYX_4|&4 ||hidden"};
        // Unlike the tone files, these entries have no shortcuts, and Save starts enabled.
        QTest::newRow("Sequence files")
            << "Menu_File_Seq"
            << QStringList{
                   "Menu_File_Seq_New|&New||",           "Menu_File_Seq_Open|&Open...||",
                   "Menu_File_Seq_Save|&Save||",         "Menu_File_Seq_SaveAs|Save &as...||",
                   "Menu_File_Seq_Trenn_1|||sep hidden", "Menu_File_Seq_1|&1 ||hidden",
                   "Menu_File_Seq_2|&2 ||hidden",        "Menu_File_Seq_3|&3 ||hidden",
                   "Menu_File_Seq_4|&4 ||hidden"};
        QTest::newRow("Edit") << "Menu_Edit"
                              << QStringList{
                                     "Menu_Edit_Undo|&Undo|Ctrl+Z|disabled",
                                     "Menu_Edit_Trenn1|||sep",
                                     "Menu_Edit_History|&History...|Ctrl+H|",
                                     "Menu_Edit_StepBack|Step &back|Ctrl+Alt+Z|disabled",
                                     "Menu_Edit_StepForward|Step &forward|Ctrl+Alt+Y|disabled",
                                     "Menu_Edit_Trenn2|||sep",
                                     "Menu_Edit_Compare|&Compare|F5|check",
                                     "Menu_Edit_Trenn_Explore|||sep",
                                     "Menu_Edit_Mutate|&Mutate|Ctrl+M|",
                                     "Menu_Edit_Morph|Merge and M&orph...||",
                                     "Menu_Edit_Breed|&Breed...|Ctrl+B|"};
        // Ctrl+C closes the MIDI output, just as Ctrl+X exits and Ctrl+V receives a tone, so a new
        // menu item can't count on these as clipboard keys.
        QTest::newRow("MIDI") << "Menu_MIDI"
                              << QStringList{"Menu_MIDI_CloseOutput|&Close MIDI Output|Ctrl+C|",
                                             "Menu_MIDI_Setup|&Setup...||",
                                             "Menu_MIDI_Follow|&Follow Instrument||check disabled",
                                             "Menu_MIDI_Trenn|||sep",
                                             "Menu_MIDI_Osc|Osc&illator...|Ctrl+I|",
                                             "Menu_MIDI_Seq|Seq&uencer...|Ctrl+U|",
                                             "Menu_MIDI_Seq_Load|Preload Sequence||check"};
        QTest::newRow("Tone") << "Menu_Tone"
                              << QStringList{"Menu_Tone_Name|&Name...||",
                                             "Menu_Tone_Patch|&Patch...|Ctrl+P|",
                                             "Menu_Tone_Trenn1|||sep",
                                             "Menu_Tone_Random|&Random|Ctrl+R|",
                                             "Menu_Tone_Trenn2|||sep",
                                             "Menu_Tone_Receive|Recei&ve |Ctrl+V|disabled",
                                             "Menu_Tone_Send|Sen&d|Ctrl+T|"};
        QTest::newRow("Library") << "Menu_Library"
                                 << QStringList{"Menu_Library_ImportFiles|Import &Files...||",
                                                "Menu_Library_ImportFolder|Import &Folder...||",
                                                "Menu_Library_Trenn|||sep",
                                                "Menu_Library_Open|&Library...|Ctrl+L|",
                                                "Menu_Library_AddTone|&Add Tone||",
                                                "Menu_Library_Trenn_Instrument|||sep",
                                                "Menu_Library_Capture|&Capture...||",
                                                "Menu_Library_Write|&Write to Instrument...||"};
        QTest::newRow("Windows") << "Menu_Windows"
                                 << QStringList{"Menu_Windows_SavePos|&Save Positions||check",
                                                "Menu_Windows_Reset|&Reset Settings...||",
                                                "Menu_Windows_Zoom|&Zoom||sub"};
        // The flag "check" means checkable, not checked, so these lines don't tell which zoom is
        // in force.
        QTest::newRow("Zoom") << "Menu_Windows_Zoom"
                              << QStringList{"Menu_Windows_Zoom_100|&100 %|Ctrl+0|check",
                                             "Menu_Windows_Zoom_125|1&25 %||check",
                                             "Menu_Windows_Zoom_150|1&50 %||check",
                                             "Menu_Windows_Zoom_200|&200 %||check"};
        QTest::newRow("Help") << "Menu_Help"
                              << QStringList{"Menu_Help_Howto|&How to use Knobwerk...||",
                                             "Menu_Help_Search|&Search...|F1|",
                                             "Menu_Help_Trenn|||sep",
                                             "Menu_Help_About|&About...||"};
    }
    void menuContents() {
        QFETCH(QString, menu);
        QFETCH(QStringList, items);
        MainWindow w;
        // An unknown menu name ends the row here, before describe() would follow a null pointer.
        QVERIFY(w.menu(menu));
        QCOMPARE(describe(w.menu(menu)), items);
    }
};

// Supplies main() with the application object that widgets need and runs the private slots, each
// _data slot feeding the test of the same name. The .moc include below is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(MenuTest)
#include "test_menus.moc"
