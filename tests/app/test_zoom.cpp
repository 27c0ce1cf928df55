// Windows > Zoom: every control of the editor and the patch window is hit at
// its place in the control table times the zoom, and each gesture there does
// what it does at 1x; the zoom keys; the zoom in the settings file; the 1x
// layout exactly as built.
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QWindow>
#include <map>

#include "core/ini_file.h"
#include "core/settings.h"
#include "help/demo_panel.h"
#include "help/help_window.h"
#include "oscillator/oscillator_window.h"
#include "panel/control_geometry.h"
#include "panel/control_table.h"
#include "panel/editor.h"
#include "panel/tone_name_dialog.h"
#include "panel/tone_panel.h"
#include "panel/widgets.h"
#include "panel/zoom.h"
#include "patch/patch_panel.h"
#include "patch/patch_window.h"
#include "sequencer/sequencer_window.h"
#include "tests/app/app_fixture.h"

using namespace kw;
using namespace kw::test;

namespace {

struct ZoomFixture : Fixture {
    // `programFileDialog`: the program's own file dialog.
    explicit ZoomFixture(int percent, bool programFileDialog = false)
        : Fixture(96.0, Devices::Configured, nullptr, programFileDialog) {
        if (!app->startUp())
            return;
        app->setZoom(percent);
    }
    // The widget the controls of `window` sit on: the editor, the patch
    // window or the help's demonstration panel.
    QWidget* panel(const QString& window) {
        if (window == "editor")
            return &app->editor();
        if (window == "help") {
            action("Menu_Help_Howto")->trigger();
            auto* help = app->window().findChild<HelpWindow*>();
            auto* slider = help ? help->findChild<PanelWidget*>("Slider") : nullptr;
            return slider ? slider->parentWidget() : nullptr;
        }
        if (!app->patchWindow())
            action("Menu_Tone_Patch")->trigger();
        return app->patchWindow();
    }
};

// What a user does to one control: a press at `at`, a drag by `by` and the
// release, all in panel units of the control's window.
struct Gesture {
    QString control;
    QPoint at;
    QPoint by;
};

QPoint centre(int left, int top, int width, int height) {
    return {left + width / 2, top + height / 2};
}

// For each row of the table, the gestures that work it, placed from the
// table alone: a slider's thumb and a switch's cap where value 0 puts them,
// a knob's body, every LED.
std::vector<Gesture> gesturesOf(std::span<const ControlRow> rows) {
    std::vector<Gesture> out;
    for (const ControlRow& c : rows) {
        const QString name = QString::fromUtf8(controlName(c).data(), int(controlName(c).size()));
        const ControlKind kind = controlKind(c);
        const int positions = controlPositions(c);
        if (kind == ControlKind::Slider) {
            const QPoint at = centre(c.left, c.y, geometry::Thumb, geometry::Thumb);
            out.push_back({name, at, {0, -37}});
        } else if (positions == 2) {
            const int lowest = c.y + geometry::LeverStep;
            out.push_back({name, centre(c.left, lowest, geometry::Thumb, geometry::Thumb), {}});
        } else if (positions > 0) {
            const int lowest = c.y + (positions - 1) * geometry::LeverStep;
            out.push_back({name,
                           centre(c.left, lowest, geometry::Thumb, geometry::Thumb),
                           {0, -(positions - 1) * geometry::LeverStep - 5}});
        } else if (kind == ControlKind::Led) {
            for (int i = controlLeds(c) - 1; i >= 0; --i)
                out.push_back({name + QStringLiteral("_%1").arg(i),
                               centre(c.left, c.y + c.ledStep * i, geometry::Led, geometry::Led),
                               {}});
        } else {
            out.push_back(
                {name, centre(c.left, c.y, geometry::KnobWidth, geometry::KnobHeight), {9, 0}});
        }
    }
    return out;
}

// The same for the help's demonstration panel, from its own table.
std::vector<Gesture> demoGestures() {
    std::vector<Gesture> out;
    for (const DemoControl& c : demoControls()) {
        const QString name = QString::fromUtf8(c.name.data(), int(c.name.size()));
        if (c.kind == ControlKind::Slider) {
            out.push_back({name, centre(c.left, c.y, c.width, c.height), {0, -37}});
        } else if (c.kind == ControlKind::Led) {
            for (int i = c.positions - 1; i >= 0; --i)
                out.push_back({name + QStringLiteral("(%1)").arg(i),
                               centre(c.left, c.y + DemoLedSpacing * i, c.width, c.height),
                               {}});
        } else if (c.positions == 2) {
            out.push_back({name, centre(c.left, c.y + geometry::LeverStep, c.width, c.height), {}});
        } else if (c.positions > 0) {
            const int lowest = c.y + (c.positions - 1) * geometry::LeverStep;
            out.push_back({name,
                           centre(c.left, lowest, c.width, c.height),
                           {0, -(c.positions - 1) * geometry::LeverStep - 5}});
        } else {
            out.push_back({name, centre(c.left, c.y, c.width, c.height), {9, 0}});
        }
    }
    return out;
}

// Works the gesture on `panel` shown at `percent`, through the main window
// as a user's pointer would reach it; returns the name of the widget hit.
QString perform(Fixture& f, QWidget* panel, const Gesture& g, int percent) {
    const double z = zoomFactor(percent);
    QWindow* win = f.app->window().windowHandle();
    // The zoomed place of a panel point, in the main window.
    auto shown = [&](QPoint panelPoint) {
        return panel->mapTo(&f.app->window(), zoomedPoint(panelPoint, z));
    };
    const QPoint start = shown(g.at);
    QWidget* hit = f.app->window().childAt(start);
    QTest::mousePress(win, Qt::LeftButton, {}, start);
    if (!g.by.isNull()) {
        // In a few steps, as a hand moves.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(win, shown(g.at + g.by * step / 4));
    }
    QTest::mouseRelease(win, Qt::LeftButton, {}, shown(g.at + g.by));
    return hit ? hit->objectName() : QString();
}

} // namespace

class ZoomTest : public QObject {
    Q_OBJECT
private slots:
    // Each gesture at the zoomed place hits its control and leaves the tone,
    // the patch values, the displays and the bytes sent exactly as at 1x.
    void everyControlIsHitAtItsZoomedPlace_data() {
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("window");
        for (int percent : ZoomLevels)
            for (const char* window : {"editor", "patch", "help"})
                QTest::addRow("%s at %d %%", window, percent) << percent << QString(window);
    }
    void everyControlIsHitAtItsZoomedPlace() {
        QFETCH(int, percent);
        QFETCH(QString, window);
        const auto gestures = window == "help"    ? demoGestures()
                              : window == "patch" ? gesturesOf(patchControls())
                                                  : gesturesOf(editorControls());
        QVERIFY(gestures.size() > (window == "editor" ? 40u : 6u));
        // What each gesture leaves: the control hit, the tone and patch
        // bytes, the messages sent, where the control then sits.
        struct After {
            QString hit;
            std::string data;
            std::vector<std::string> sent;
            QRect placed;
        };
        auto run = [&](int zoom, std::vector<After>& out) {
            ZoomFixture f(zoom);
            QWidget* panel = f.panel(window);
            QVERIFY(panel);
            f.midi.clear();
            for (const Gesture& g : gestures) {
                After a;
                a.hit = perform(f, panel, g, zoom);
                const auto& tone = f.p().tone.ToneData();
                const auto& patch = f.p().tone.PatchData();
                a.data.assign(tone.begin(), tone.end());
                a.data.append(patch.begin(), patch.end());
                for (const DisplayBox* d : f.app->window().findChildren<DisplayBox*>())
                    a.data += d->text().toStdString();
                a.sent = f.sent();
                auto* w = panel->findChild<PanelWidget*>(g.control);
                QVERIFY(w);
                // The engine sees panel units; the widget shows them zoomed.
                a.placed = QRect(w->left(), w->top(), w->width(), w->height());
                QCOMPARE(w->geometry(),
                         zoomedRect(QRect(w->left(), w->top(), panelGeometry(w).width(),
                                          panelGeometry(w).height()),
                                    zoomFactor(zoom)));
                out.push_back(a);
            }
        };
        std::vector<After> plain, zoomed;
        run(100, plain);
        run(percent, zoomed);
        QCOMPARE(zoomed.size(), gestures.size());
        QCOMPARE(plain.size(), gestures.size());
        for (size_t i = 0; i < gestures.size(); ++i) {
            const Gesture& g = gestures[i];
            QCOMPARE(plain[i].hit, g.control);
            QCOMPARE(zoomed[i].hit, g.control);
            QVERIFY2(zoomed[i].data == plain[i].data, qPrintable(g.control));
            QCOMPARE(zoomed[i].sent, plain[i].sent);
            QVERIFY2(zoomed[i].placed.topLeft() == plain[i].placed.topLeft(),
                     qPrintable(g.control));
            QCOMPARE(zoomed[i].placed.size(),
                     zoomedRect(plain[i].placed, zoomFactor(percent)).size());
        }
        if (window != "help")
            QVERIFY(!plain.back().sent.empty());
    }

    // Each window the menus open is shown at the zoom, every widget on it
    // at its 1x rectangle times the factor, its frame around it; the
    // windows already open follow a change of zoom.
    void everyWindowFollowsTheZoom_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QTest::newRow("patch") << "Menu_Tone_Patch"
                               << "kw::PatchWindow";
        QTest::newRow("sequencer") << "Menu_MIDI_Seq"
                                   << "kw::SequencerWindow";
        QTest::newRow("oscillator") << "Menu_MIDI_Osc"
                                    << "kw::Oscillator";
        QTest::newRow("help") << "Menu_Help_Howto"
                              << "kw::HelpWindow";
        QTest::newRow("tone name") << "Menu_Tone_Name"
                                   << "kw::ToneNameDialog";
        QTest::newRow("bank") << "Bank"
                              << "kw::BankWindow";
        // A dialog of its own, frozen with the menus while it is open.
        QTest::newRow("file dialog") << "Menu_File_SYX_Open"
                                     << "kw::FileDlg";
    }
    void everyWindowFollowsTheZoom() {
        QFETCH(QString, item);
        QFETCH(QString, window);
        const bool fileDialog = window == "kw::FileDlg";
        auto opened = [&](Fixture& f) -> QWidget* {
            if (fileDialog) {
                f.action(qPrintable(item))->trigger();
                return f.app->window().findChild<QDialog*>("File_Dlg");
            }
            if (item == "Bank") {
                f.app->bankChosen(f.folder.file("Bank32.syx", bankFile(32)));
                if (!QTest::qWaitFor([&] { return f.app->bankWindow() != nullptr; }))
                    return nullptr;
            } else {
                f.action(qPrintable(item))->trigger();
            }
            for (QMdiSubWindow* sub : f.app->window().mdiArea()->subWindowList())
                if (sub->widget() && window == sub->widget()->metaObject()->className())
                    return sub->widget();
            return nullptr;
        };
        auto layout = [](QWidget* w) {
            std::vector<QRect> out{QRect(QPoint(), w->size())};
            for (QWidget* c : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (c->isVisibleTo(w))
                    out.push_back(c->geometry());
            return out;
        };
        std::vector<QRect> plain;
        QSize plainFrame;
        {
            ZoomFixture f(100, fileDialog);
            QWidget* w = opened(f);
            QVERIFY(w);
            plain = layout(w);
            if (!fileDialog)
                plainFrame = w->parentWidget()->size() - w->size();
        }
        for (bool openFirst : {false, true}) {
            if (openFirst && fileDialog)
                break;
            ZoomFixture f(openFirst ? 100 : 200, fileDialog);
            QWidget* w = opened(f);
            QVERIFY(w);
            if (openFirst)
                f.app->setZoom(200);
            const std::vector<QRect> zoomedLayout = layout(w);
            QCOMPARE(zoomedLayout.size(), plain.size());
            for (size_t i = 0; i < plain.size(); ++i)
                QCOMPARE(zoomedLayout[i], zoomedRect(plain[i], 2.0));
            if (!fileDialog)
                QCOMPARE(w->parentWidget()->size() - w->size(), plainFrame);
        }
    }

    // The keys step through the levels and stop at both ends; Ctrl+0 is
    // 100 %. Ctrl+= and the keypad's plus zoom in where plus needs Shift.
    void zoomKeysStepThroughTheLevels_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("to");
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("Ctrl+plus") << 100 << int(Qt::Key_Plus) << ctrl << 125;
        QTest::newRow("Ctrl+=") << 125 << int(Qt::Key_Equal) << ctrl << 150;
        QTest::newRow("keypad plus")
            << 150 << int(Qt::Key_Plus) << int(ctrl | Qt::KeypadModifier) << 200;
        QTest::newRow("plus at the top") << 200 << int(Qt::Key_Plus) << ctrl << 200;
        QTest::newRow("Ctrl+minus") << 200 << int(Qt::Key_Minus) << ctrl << 150;
        QTest::newRow("keypad minus")
            << 125 << int(Qt::Key_Minus) << int(ctrl | Qt::KeypadModifier) << 100;
        QTest::newRow("minus at the bottom") << 100 << int(Qt::Key_Minus) << ctrl << 100;
        QTest::newRow("Ctrl+0") << 200 << int(Qt::Key_0) << ctrl << 100;
    }
    void zoomKeysStepThroughTheLevels() {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, to);
        ZoomFixture f(from);
        f.app->window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.app->window()));
        // On a focused panel control, as a user would be.
        auto* control = f.app->editor().findChild<PanelWidget*>("VCF_CutoffF");
        control->setFocus();
        const auto tone = f.p().tone.ToneData();
        QTest::keyClick(control, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(f.p().settings.Zoom, to);
        QCOMPARE(f.p().tone.ToneData(), tone); // the key is the zoom's only
        QCOMPARE(f.app->editor().size(),
                 zoomedRect(QRect(0, 0, EditorWidth, EditorHeight), zoomFactor(to)).size());
        for (int level : ZoomLevels)
            QCOMPARE(f.action(qPrintable(QStringLiteral("Menu_Windows_Zoom_%1").arg(level)))
                         ->isChecked(),
                     level == to);
    }

    // The zoom is kept in the settings file after the seed's keys, which keep
    // their order; window places are kept in panel units and mean the same
    // places at any zoom.
    void zoomAndPlacesSurviveARestart() {
        Fixture f;
        QVERIFY(f.app->startUp());
        f.action("Menu_Windows_SavePos")->trigger();
        f.action("Menu_Windows_Zoom_150")->trigger();
        QCOMPARE(f.p().settings.Zoom, 150);
        f.action("Menu_Tone_Patch")->trigger();
        QVERIFY(f.app->patchWindow());
        f.app->patchWindow()->frame()->move(66, 87);
        f.app->window().close();
        QCOMPARE(INI_Read(f.p(), "Windows", "Zoom", ""), std::string("150"));
        QCOMPARE(INI_Read(f.p(), "Windows", "Patch Left", ""), std::string("44"));
        QCOMPARE(INI_Read(f.p(), "Windows", "Patch Top", ""), std::string("58"));
        const Bytes bytes = readAll(f.iniPath());
        const std::string ini(bytes.begin(), bytes.end());
        const size_t zoomAt = ini.find("Zoom=150");
        QVERIFY(zoomAt != std::string::npos);
        QVERIFY(ini.find("Sequencer Top=") < zoomAt);

        Options again;
        again.iniPath = QString::fromStdString(f.iniPath());
        f.restartWith(again);
        QVERIFY(f.app->startUp());
        QCOMPARE(f.p().settings.Zoom, 150);
        QVERIFY(f.action("Menu_Windows_Zoom_150")->isChecked());
        QCOMPARE(f.app->editor().size(),
                 QSize(zoomed(EditorWidth, 1.5), zoomed(EditorHeight, 1.5)));
        // The patch window where it was, at 200 % as well.
        f.action("Menu_Windows_Zoom_200")->trigger();
        f.action("Menu_Tone_Patch")->trigger();
        QCOMPARE(f.app->patchWindow()->frame()->pos(), QPoint(88, 116));
        f.app->window().close();

        // A value that is no level reads as 100 %.
        for (const char* odd : {"130", "0", "-150", "big", "2000"}) {
            QCOMPARE(zoomFromSetting(odd), 100);
        }
        QCOMPARE(zoomFromSetting("200"), 200);
    }

    // At 100 % every widget of the editor and the patch window sits exactly
    // as built, before any zoom and after a return from 200 %.
    void theOneTimesLayoutStaysExact() {
        ZoomFixture f(100);
        QWidget* windows[] = {f.panel("editor"), f.panel("patch")};
        std::map<QWidget*, QRect> built;
        std::map<QWidget*, QFont> fonts;
        for (QWidget* w : windows) {
            built[w] = QRect(QPoint(), w->size());
            for (QWidget* c : w->findChildren<QWidget*>()) {
                built[c] = c->geometry();
                fonts[c] = c->font();
            }
        }
        QCOMPARE(f.app->editor().size(), QSize(EditorWidth, EditorHeight));
        for (const ControlRow& c : editorControls()) {
            const auto* w = f.app->editor().findChild<PanelWidget*>(
                QString::fromUtf8(controlName(c).data(), int(controlName(c).size())));
            if (w && controlKind(c) == ControlKind::Slider)
                QCOMPARE(w->geometry(), QRect(c.left, c.y, geometry::Thumb, geometry::Thumb));
        }
        f.app->setZoom(200);
        f.app->setZoom(100);
        for (QWidget* w : windows) {
            QCOMPARE(QRect(QPoint(), w->size()), built[w]);
            for (QWidget* c : w->findChildren<QWidget*>()) {
                QCOMPARE(c->geometry(), built[c]);
                QCOMPARE(c->font(), fonts[c]);
            }
        }
    }
};

QTEST_MAIN(ZoomTest)
#include "test_zoom.moc"
