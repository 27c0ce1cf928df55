// What assistive tools read from the tone editor: the accessible tree walked
// from the window down, every control's name, role and value, and the value
// changes they are told of when a key moves a control.
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <set>
#include <vector>

#include "core/params.h"
#include "core/program.h"
#include "panel/display.h"
#include "panel/editor.h"
#include "panel/labelled_list.h"
#include "panel/widgets.h"
#include "tests/panel/editor_fixture.h"
#include "tests/panel/suites.h"
#include "tests/support/test_program.h"

using namespace kw;

namespace {

struct Panel : test::EditorFixture {
    QWidget* w(const QString& name) { return editor.findChild<QWidget*>(name); }
    QAccessibleInterface* iface(const QString& name) {
        return QAccessible::queryAccessibleInterface(w(name));
    }
    QString value(const QString& name) { return iface(name)->text(QAccessible::Value); }
    void set(int parameter, int byte) {
        t.p.tone.setParameter(parameter, static_cast<uint8_t>(byte));
        editor.Refresh_Tone_Panel();
    }
};

// Every interface below `root`, depth first.
void walk(QAccessibleInterface* root, std::vector<QAccessibleInterface*>& out) {
    out.push_back(root);
    for (int i = 0; i < root->childCount(); ++i)
        if (QAccessibleInterface* child = root->child(i))
            walk(child, out);
}

// What assistive tools are told.
struct Told {
    QObject* object;
    QAccessible::Event type;
    QVariant value;
};

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT
    std::unique_ptr<Panel> f;
    std::vector<Told> told;

    std::vector<Told> valueChanges(QObject* object) {
        std::vector<Told> out;
        for (const Told& t : told)
            if (t.object == object && t.type == QAccessible::ValueChanged)
                out.push_back(t);
        return out;
    }

private slots:
    void init() {
        f = std::make_unique<Panel>();
        QVERIFY(f->showActive());
        told.clear();
        // The offscreen platform has no bridge to assistive tools: listen
        // where the editor hands its announcements to Qt.
        f->editor.announcer().tell = [this](QAccessibleEvent* event) {
            QVariant value;
            if (event->type() == QAccessible::ValueChanged)
                value = static_cast<QAccessibleValueChangeEvent*>(event)->value();
            told.push_back({event->object(), event->type(), value});
        };
    }
    void cleanup() { f.reset(); }

    // Walking the tree from the window finds every control of the panel,
    // each with its parameter's description, a role and a value that lies
    // in its range.
    void everyControlHasNameRoleAndValue() {
        // Something other than zero everywhere, so no value is a default.
        for (const ParamInfo& info : toneParams())
            if (!info.control.empty() && info.control != "Tone_Name")
                f->t.p.tone.setParameter(info.number, 100);
        f->editor.Refresh_Tone_Panel();

        std::vector<QAccessibleInterface*> all;
        walk(QAccessible::queryAccessibleInterface(&f->editor), all);
        std::set<QString> controls, buttons;
        for (QAccessibleInterface* i : all) {
            auto* widget = qobject_cast<PanelWidget*>(i->object());
            if (!widget) {
                if (i->role() == QAccessible::Button) {
                    QVERIFY(!i->text(QAccessible::Name).isEmpty());
                    buttons.insert(i->object()->objectName());
                }
                continue;
            }
            const QString name = widget->objectName();
            QVERIFY2(widget->binding, qPrintable(name));
            const ParamInfo& info = toneParams()[widget->binding->parameter];
            QCOMPARE(i->text(QAccessible::Name),
                     QString::fromLatin1(info.description.data(), info.description.size()));
            const QAccessible::Role expected = info.kind == Kind::Tune || info.kind == Kind::Fine
                                                   ? QAccessible::Dial
                                                   : QAccessible::Slider;
            QCOMPARE(i->role(), expected);
            QVERIFY2(!i->text(QAccessible::Value).isEmpty(), qPrintable(name));
            QAccessibleValueInterface* v = i->valueInterface();
            QVERIFY2(v, qPrintable(name));
            QVERIFY(v->minimumValue().toDouble() <= v->currentValue().toDouble());
            QVERIFY(v->currentValue().toDouble() <= v->maximumValue().toDouble());
            QVERIFY(v->minimumValue().toDouble() < v->maximumValue().toDouble());
            QVERIFY(i->state().focusable);
            controls.insert(name);
        }
        // 23 sliders, 17 lever switches, the toggle and three knobs, each
        // knob once (its handle is no node of the tree); the keyboard picture
        // and the two sequencer buttons.
        QCOMPARE(controls.size(), size_t(44));
        QCOMPARE(buttons, (std::set<QString>{"ED_Seq_Start", "ED_Seq_Stop", "Keys_Pic"}));
    }

    // The value read is the number the display shows, or the label of the
    // switch position the panel shows.
    void valueIsWhatThePanelShows_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("byte");
        QTest::addColumn<QString>("value");
        QTest::addColumn<double>("number");
        QTest::newRow("slider top") << "VCF_CutoffF" << 127 << "99" << 99.0;
        QTest::newRow("slider bottom") << "VCF_CutoffF" << 0 << "0" << 0.0;
        QTest::newRow("slider middle") << "ENV2_Sustain" << 64 << "49" << 49.0;
        QTest::newRow("range lowest") << "DCO1_Range" << 0 << "16'" << 0.0;
        QTest::newRow("range second") << "DCO2_Range" << 32 << "8'" << 1.0;
        QTest::newRow("range highest") << "DCO1_Range" << 127 << "2'" << 3.0;
        QTest::newRow("waveform") << "DCO2_Waveform" << 64 << "pulse" << 2.0;
        QTest::newRow("cross mod") << "DCO2_Crossmod" << 96 << "XMOD" << 3.0;
        QTest::newRow("env mode") << "VCF_Mode" << 0 << "ENV-2 inverted" << 0.0;
        QTest::newRow("vca gate") << "VCA_Mode" << 63 << "gate" << 0.0;
        QTest::newRow("vca env-2") << "VCA_Mode" << 64 << "ENV-2" << 1.0;
        QTest::newRow("lfo 3 positions") << "LFO_Waveform" << 127 << "triangle" << 2.0;
        QTest::newRow("chorus") << "Chorus_Mode" << 40 << "1" << 1.0;
        QTest::newRow("hpf") << "VCF_HPF" << 33 << "1" << 1.0;
        QTest::newRow("tune lowest") << "DCO1_Tune" << 0 << "-12" << -12.0;
        QTest::newRow("tune handle") << "DCO1_Tune_Knopf" << 40 << "-4" << -4.0;
        QTest::newRow("tune highest") << "DCO2_Tune" << 127 << "12" << 12.0;
        QTest::newRow("fine tune") << "DCO2_FTune" << 0 << "-50" << -50.0;
        QTest::newRow("fine tune handle") << "DCO2_FTune_Knopf" << 65 << "1" << 1.0;
    }
    void valueIsWhatThePanelShows() {
        QFETCH(QString, control);
        QFETCH(int, byte);
        QFETCH(QString, value);
        QFETCH(double, number);
        auto* w = qobject_cast<PanelWidget*>(f->w(control));
        QVERIFY(w);
        f->set(w->binding->parameter, byte);
        QCOMPARE(f->value(control), value);
        QCOMPARE(f->iface(control)->valueInterface()->currentValue().toDouble(), number);
    }

    // A byte above 127 (only files carry one) leaves a switch where it is
    // shown; that is the position read.
    void switchAboveItsBandsReadsWhereItIsShown() {
        f->set(11, 32);
        QCOMPARE(f->value("DCO1_Range"), QString("8'"));
        f->set(11, 200);
        QCOMPARE(f->value("DCO1_Range"), QString("8'"));
    }

    // A key moves the control: the value read follows, and assistive tools
    // are told the new value (a switch: the name of its position, as printed
    // beside it); a key that moves nothing tells nothing.
    void keyChangesTheValueAndTellsIt_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QVariant>("toldValue");
        QTest::newRow("slider Home") << "VCF_CutoffF" << int(Qt::Key_Home) << "0"
                                     << "99" << QVariant(99.0);
        QTest::newRow("slider Page Up") << "VCA_Level" << int(Qt::Key_PageUp) << "0"
                                        << "12" << QVariant(12.0);
        QTest::newRow("switch Up") << "DCO1_Range" << int(Qt::Key_Up) << "16'"
                                   << "8'" << QVariant(QString("8'"));
        QTest::newRow("toggle Up") << "VCA_Mode" << int(Qt::Key_Up) << "gate"
                                   << "ENV-2" << QVariant(QString("ENV-2"));
        QTest::newRow("knob handle Right") << "DCO1_Tune_Knopf" << int(Qt::Key_Right) << "-12"
                                           << "-11" << QVariant(-11.0);
        QTest::newRow("fine knob Home") << "DCO2_FTune_Knopf" << int(Qt::Key_Home) << "-50"
                                        << "50" << QVariant(50.0);
    }
    void keyChangesTheValueAndTellsIt() {
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QVariant, toldValue);
        auto* w = qobject_cast<PanelWidget*>(f->w(control));
        f->set(w->binding->parameter, 0);
        told.clear();
        QCOMPARE(f->value(control), before);
        w->setFocus();
        QTest::keyClick(w, Qt::Key(key));
        QCOMPARE(f->value(control), after);
        // A knob tells its change once, from its body, whichever part has the focus.
        QObject* teller = w;
        if (w->binding->handle == static_cast<PanelControl*>(w))
            teller = dynamic_cast<QObject*>(w->binding->control);
        const std::vector<Told> changes = valueChanges(teller);
        QCOMPARE(changes.size(), size_t(1));
        QCOMPARE(changes[0].value, toldValue);

        told.clear();
        QTest::keyClick(w, Qt::Key_A); // a key the control does not use
        QCOMPARE(f->value(control), after);
        QVERIFY(valueChanges(teller).empty());
    }

    // A value set through the Value interface moves the control as its keys
    // do: the panel shows it, the message goes out, the change is told once.
    void valueSetFromOutsideIsAKeyEdit_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<double>("target");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("byte");
        QTest::newRow("slider") << "VCF_CutoffF" << 75.0 << "75" << 97;
        QTest::newRow("range switch") << "DCO1_Range" << 2.0 << "4'" << 64;
        QTest::newRow("waveform switch") << "DCO1_Waveform" << 3.0 << "saw" << 96;
        QTest::newRow("tune knob") << "DCO1_Tune" << -3.0 << "-3" << -1;
        QTest::newRow("tune knob by its handle") << "DCO1_Tune_Knopf" << 5.0 << "5" << -1;
        QTest::newRow("above the range") << "VCA_Level" << 500.0 << "99" << 127;
    }
    void valueSetFromOutsideIsAKeyEdit() {
        QFETCH(QString, control);
        QFETCH(double, target);
        QFETCH(QString, shown);
        QFETCH(int, byte);
        auto* w = qobject_cast<PanelWidget*>(f->w(control));
        f->set(w->binding->parameter, 0);
        told.clear();
        f->t.sentLong.clear();
        QAccessibleInterface* i = f->iface(control);
        i->valueInterface()->setCurrentValue(target);
        QCOMPARE(i->text(QAccessible::Value), shown);
        QCOMPARE(i->textInterface()->text(0, -1), shown);
        QVERIFY(!f->t.sentLong.empty());
        const Bytes& last = f->t.sentLong.back();
        QCOMPARE(int(last[last.size() - 3]), int(w->binding->parameter));
        if (byte >= 0)
            QCOMPARE(int(last[last.size() - 2]), byte);
        QCOMPARE(int(w->binding->hooks->Value(w->binding->parameter)), int(last[last.size() - 2]));
        // Each shown step is told once, by one node.
        QObject* teller = w->binding->control ? dynamic_cast<QObject*>(w->binding->control) : w;
        std::vector<QVariant> changes;
        for (const Told& t : told)
            if (t.type == QAccessible::ValueChanged) {
                QCOMPARE(t.object, teller);
                changes.push_back(t.value);
            }
        QVERIFY(!changes.empty());
        for (size_t k = 1; k < changes.size(); ++k)
            QVERIFY(changes[k] != changes[k - 1]);
    }

    // Loading a whole tone tells of every control that moved, and of those
    // only.
    void refreshTellsWhatChanged() {
        f->t.p.tone.setParameter(34, 127); // VCF_CutoffF
        f->t.p.tone.setParameter(19, 127); // DCO2_Tune: body and handle
        f->editor.Refresh_Tone_Panel();
        std::set<QString> moved;
        for (const Told& t : told)
            if (t.type == QAccessible::ValueChanged)
                moved.insert(t.object->objectName());
        QCOMPARE(moved, (std::set<QString>{"VCF_CutoffF", "DCO2_Tune"}));
    }

    // The display reads as the tone's name, and as the value for the second
    // it shows one.
    void toneNameDisplayReadsTheName() {
        const char name[] = "BRASS 1   ";
        for (int i = 0; i < NameLength; ++i)
            f->t.p.tone.setParameter(i, static_cast<uint8_t>(name[i]));
        f->editor.Refresh_Tone_Panel();
        QAccessibleInterface* box = f->iface("Tone_Name");
        QCOMPARE(box->role(), QAccessible::StaticText);
        QCOMPARE(box->text(QAccessible::Name), QString("BRASS 1"));
        QWidget* cutoff = f->w("VCF_CutoffF");
        cutoff->setFocus();
        QTest::keyClick(cutoff, Qt::Key_Home);
        QCOMPARE(box->text(QAccessible::Name), QString("99"));
        f->display.Timer_Display().stop();
        QMetaObject::invokeMethod(&f->display.Timer_Display(), "timeout");
        QCOMPARE(box->text(QAccessible::Name), QString("BRASS 1"));
    }

    // The picture buttons can be pressed by assistive tools as by the mouse.
    void pictureButtonsPress() {
        QSignalSpy pressed(&f->editor, &Editor::seqStartPressed);
        QSignalSpy released(&f->editor, &Editor::seqStartReleased);
        QAccessibleInterface* start = f->iface("ED_Seq_Start");
        QCOMPARE(start->text(QAccessible::Name), QString("start the sequence"));
        QVERIFY(start->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
        start->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(pressed.size(), 1);
        QCOMPARE(released.size(), 1);
        QCOMPARE(pressed[0][0].value<Qt::MouseButton>(), Qt::LeftButton);
    }

    // A list goes by its label, whichever entry it shows; the entry is its
    // value and its text, and its actions open and close it.
    void labelledListsGoByTheirLabels_data() {
        QTest::addColumn<bool>("editable");
        QTest::newRow("list") << false;
        QTest::newRow("editable list") << true;
    }
    void labelledListsGoByTheirLabels() {
        QFETCH(bool, editable);
        QWidget window;
        auto* label = new QLabel(QStringLiteral("&Input Device:"), &window);
        auto* list = new LabelledList(&window);
        list->move(0, 30);
        list->setEditable(editable);
        list->addItems(
            {QStringLiteral("JX-8P Out"), QStringLiteral("Through"), QStringLiteral("")});
        label->setBuddy(list);
        list->setAccessibleName(QStringLiteral("Input Device"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(list);
        QVERIFY(a);
        QCOMPARE(a->role(), QAccessible::ComboBox);
        QVERIFY(a->textInterface());
        const struct {
            int index;
            QString shown;
        } steps[] = {{0, "JX-8P Out"}, {1, "Through"}, {2, ""}};
        for (const auto& step : steps) {
            list->setCurrentIndex(step.index);
            QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Input Device"));
            QCOMPARE(a->text(QAccessible::Value), step.shown);
            QCOMPARE(a->textInterface()->text(0, -1), step.shown);
            QCOMPARE(a->textInterface()->characterCount(), int(step.shown.size()));
        }
        QCOMPARE(a->childCount(), editable ? 2 : 1);
        QCOMPARE(a->child(0)->object(), list->view());
        QCOMPARE(a->indexOfChild(a->child(0)), 0);
        if (editable) {
            QCOMPARE(a->child(1)->object(), list->lineEdit());
            list->lineEdit()->setText(QStringLiteral("typed"));
            QCOMPARE(a->text(QAccessible::Value), QStringLiteral("typed"));
            QVERIFY(a->state().editable);
        }
        QAccessibleActionInterface* actions = a->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
        actions->doAction(QAccessibleActionInterface::showMenuAction());
        QTRY_VERIFY(list->view()->isVisible());
        QVERIFY(a->state().expanded);
        actions->doAction(QAccessibleActionInterface::showMenuAction());
        QTRY_VERIFY(!list->view()->isVisible());
        QVERIFY(!a->state().expanded);
    }
};

QObject* kw::test::makeAccessibilityTest() {
    return new AccessibilityTest;
}

#include "test_accessibility.moc"
