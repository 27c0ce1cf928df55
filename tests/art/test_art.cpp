// The panel artwork and the display font.
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QSvgRenderer>
#include <QTest>

#include "art/artwork.h"

using namespace kw;

namespace {

// Builds the path from the executable's directory, so the font file must lie beside the test
// program. applicationDirPath needs the application object, so this can be called only from inside
// a running test, not from a static initialiser.
QString fontPath() {
    return QCoreApplication::applicationDirPath() + "/JX8P.FNT";
}

// The display's character cell: the segment (A..N) of every pixel, Z for none.
const char* const kSegmentMap[18] = {
    "ZAAAAAAAZ", "BCZZDZZEF", "BCCZDZEEF", "BZCZDZEZF", "BZCZDZEZF", "BZCCDEEZF",
    "BZZCDEZZF", "BZZCDEZZF", "ZGGGZHHHZ", "IZZJKLZZM", "IZZJKLZZM", "IZJJKLLZM",
    "IZJZKZLZM", "IJJZKZLLM", "IJZZKZZLM", "IJZZKZZLM", "IJZZKZZLM", "ZNNNNNNNZ",
};

// Lit pixels of a character drawn at pixel size 18 (one cell row per pixel),
// as a 9 x 18 text of '#' and '.', read from the glyph's outline.
QString renderedCell(const QRawFont& font, QChar ch) {
    QList<quint32> glyphs = font.glyphIndexesForString(QString(ch));
    // One character must map to exactly one glyph index. The text returned otherwise can never
    // equal a cell of '#' and '.', so the comparison fails with a readable reason.
    if (glyphs.size() != 1)
        return "no glyph";
    // Eleven columns: a dark bearing at 0 and at 10, and the nine columns of the segment map at 1
    // to 9.
    QImage img(11, 18, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels. Filling it with black makes every pixel the glyph
    // leaves alone read as unlit.
    img.fill(Qt::black);
    QPainter p(&img);
    // Without antialiasing a pixel is either full white or full black, so the threshold of 128
    // below has no grey edge to decide on.
    p.setRenderHint(QPainter::Antialiasing, false);
    // A glyph's outline has its baseline at y = 0 and rises into negative y. Moving down by the
    // ascent brings the top of the cell to row 0.
    p.translate(0, font.ascent());
    p.fillPath(font.pathForGlyph(glyphs[0]), Qt::white);
    // The painter must let go of the image before its pixels are read.
    p.end();
    QString cell;
    for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 11; ++x) {
            bool lit = qRed(img.pixel(x, y)) > 128;
            if (x == 0 || x == 10) { // the bearings stay dark
                if (lit)
                    return QString("bearing lit at row %1").arg(y);
                continue;
            }
            cell += lit ? '#' : '.';
        }
        // A line break after each row keeps the text comparable with expectedCell and shows the
        // character's shape when a test fails.
        cell += '\n';
    }
    return cell;
}

// Turns a list of segment letters into the text form renderedCell returns. For "N" only the last
// row is lit, ".#######.", and the other 17 rows are nine dots each. The order of the letters does
// not matter, as each pixel only asks whether its own letter is in the list.
QString expectedCell(const QString& segments) {
    QString cell;
    for (const char* row : kSegmentMap) {
        for (int x = 0; x < 9; ++x)
            cell += row[x] != 'Z' && segments.contains(QChar(row[x])) ? '#' : '.';
        cell += '\n';
    }
    return cell;
}

// Mean colour distance (0..1020) over the pixels that either picture paints.
double meanDifference(const QImage& a, const QImage& b) {
    // The loops run over the size of a and read b at the same places, so both pictures must have
    // the same size.
    double sum = 0;
    int painted = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // Pixels transparent in both pictures are left out, so a small figure on a large empty
            // ground is not averaged down towards 0.
            if (qAlpha(p) == 0 && qAlpha(q) == 0)
                continue;
            ++painted;
            // Four channels differing by at most 255 each give the upper limit of 1020. Alpha
            // counts too, so a shape present in only one picture adds to the distance.
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
        }
    // Two fully transparent pictures give 0 instead of a division by zero, and so count as alike.
    return painted ? sum / painted : 0;
}

} // namespace

// Each slot is one test, and a slot ending in _data fills the table of rows its namesake then runs
// through. The artwork tests look at pixels obtained from artPixmap, while the font tests open the
// font file themselves.
class ArtTest : public QObject {
    Q_OBJECT
private slots:
    void everyPictureDrawnAtItsSize_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("opaque");
        // The name is copied into a QString during the call. That matters for the rows built with
        // qPrintable, whose buffer is gone when the statement ends.
        auto row = [](const char* name, int w, int h, bool opaque = false) {
            QTest::newRow(name) << QString(name) << QSize(w, h) << opaque;
        };
        row("editor_panel", 528, 456, true);
        row("pic_ms", 79, 14);
        row("pic_knobwerk", 110, 50);
        for (int i : {0, 1, 2, 3, 6, 7})
            row(qPrintable(QString("buttons_%1").arg(i)), 16, 16);
        row("buttons_4", 4, 4);
        row("buttons_5", 4, 4);
        row("buttons_8", 28, 26);
        row("buttons_9", 43, 22, true);
        row("buttons_10", 43, 22, true);
        for (int i = 0; i <= 6; ++i)
            row(qPrintable(QString("led_%1").arg(i)), 14, 14);
        row("button_up3d", 22, 22, true);
        row("button_dn3d", 22, 22, true);
        row("dlg2_up", 65, 34, true);
        row("dlg2_dn", 65, 34, true);
        for (const char* icon :
             {"record", "start_enabled", "start_disabled", "stop_enabled", "stop_disabled"})
            row(icon, 16, 16);
    }
    // A picture drawn at another size than its place would be scaled, and blurred,
    // at 1x; one missing from the resources would leave a hole in the window.
    void everyPictureDrawnAtItsSize() {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(bool, opaque);
        // Checked first, so a picture missing from the resources is reported as such and not as a
        // wrong size.
        QVERIFY(hasArt(name));
        QCOMPARE(QSvgRenderer(QString(":/art/%1.svg").arg(name)).defaultSize(), size);
        for (qreal dpr : {1.0, 2.0}) {
            // The pixmap holds size times dpr device pixels but must still report the logical
            // size: pic_ms is 158 x 28 pixels at 2x and lays out as 79 x 14.
            QPixmap pm = artPixmap(name, size, dpr);
            QCOMPARE(pm.size(), size * dpr);
            QCOMPARE(pm.deviceIndependentSize(), QSizeF(size));
            QImage img = pm.toImage();
            // Counts only fully opaque pixels; the half transparent ones along a smoothed edge do
            // not count.
            int covered = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    covered += qAlpha(img.pixel(x, y)) == 255;
            // An opaque picture must cover every pixel. Any other needs a sixteenth of its area,
            // which shows that something was drawn at all: a 16 x 16 picture at 1x has 256 pixels,
            // 256 / 4 is 64, so 16 covered pixels are enough.
            if (opaque)
                QCOMPARE(covered, img.width() * img.height());
            else
                QVERIFY2(covered * 4 >= img.width() * img.height() / 4,
                         qPrintable(QString("%1 px covered at %2x").arg(covered).arg(dpr)));
        }
    }

    // Both pictures of a row share one size, as meanDifference needs.
    void highlightedLookClearlyDiffers_data() {
        QTest::addColumn<QString>("normal");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QSize>("size");
        QTest::newRow("bl switch") << "buttons_0"
                                   << "buttons_1" << QSize(16, 16);
        QTest::newRow("br switch") << "buttons_2"
                                   << "buttons_3" << QSize(16, 16);
        QTest::newRow("knob handle") << "buttons_4"
                                     << "buttons_5" << QSize(4, 4);
        QTest::newRow("slider thumb") << "buttons_6"
                                      << "buttons_7" << QSize(16, 16);
        QTest::newRow("keyboard") << "buttons_9"
                                  << "buttons_10" << QSize(43, 22);
        QTest::newRow("led") << "led_0"
                             << "led_1" << QSize(14, 14);
        QTest::newRow("3d button") << "button_up3d"
                                   << "button_dn3d" << QSize(22, 22);
        QTest::newRow("dialog button") << "dlg2_up"
                                       << "dlg2_dn" << QSize(65, 34);
        QTest::newRow("start") << "start_enabled"
                               << "start_disabled" << QSize(16, 16);
        QTest::newRow("stop") << "stop_enabled"
                              << "stop_disabled" << QSize(16, 16);
    }
    // The focus blink alternates the two pictures of a control: they must not
    // look alike, or the focused control cannot be found.
    void highlightedLookClearlyDiffers() {
        QFETCH(QString, normal);
        QFETCH(QString, other);
        QFETCH(QSize, size);
        QImage a = artPixmap(normal, size).toImage();
        QImage b = artPixmap(other, size).toImage();
        // The limit is a mean over the painted pixels. A change of 60 in one channel passes if it
        // covers all of them, but gives only 30 and fails if it covers half.
        QVERIFY2(meanDifference(a, b) > 40, qPrintable(QString::number(meanDifference(a, b))));
    }

    // The editor places its controls by number; the panel must carry a track
    // under every position a slider thumb or a switch can take, and a slider's
    // scale marks on the rows of the thumb's centre at 0, 10, 20 ... 100 %.
    void controlsSitOnTheirPrintedTracks() {
        // For a slider, top is the thumb's position at value 0, the lowest it takes. For a switch,
        // top is the first position and each further one lies 10 pixels lower.
        struct Track {
            const char* control;
            int left, top, positions; // sliders: top = bottom, positions = 0
        };
        const Track tracks[] = {
            {"DCO1_LFO", 19, 232, 0},        {"DCO1_ENV", 58, 232, 0},
            {"DCO2_LFO", 119, 232, 0},       {"DCO2_ENV", 158, 232, 0},
            {"Mixer_DCO1", 259, 112, 0},     {"Mixer_DCO2", 298, 112, 0},
            {"Mixer_ENV", 299, 232, 0},      {"VCF_CutoffF", 399, 112, 0},
            {"VCF_Res", 438, 112, 0},        {"VCF_LFO", 360, 232, 0},
            {"VCF_ENV", 399, 232, 0},        {"VCF_Keyfollow", 438, 232, 0},
            {"VCA_Level", 489, 112, 0},      {"LFO_DelayT", 45, 437, 0},
            {"LFO_Rate", 84, 437, 0},        {"ENV1_Attack", 135, 437, 0},
            {"ENV1_Decay", 165, 437, 0},     {"ENV1_Sustain", 195, 437, 0},
            {"ENV1_Release", 225, 437, 0},   {"ENV2_Attack", 315, 437, 0},
            {"ENV2_Decay", 345, 437, 0},     {"ENV2_Sustain", 375, 437, 0},
            {"ENV2_Release", 405, 437, 0},   {"DCO1_Range", 19, 32, 4},
            {"DCO1_Waveform", 59, 32, 4},    {"DCO2_Range", 119, 32, 4},
            {"DCO2_Waveform", 159, 32, 4},   {"DCO2_Crossmod", 189, 32, 4},
            {"DCO_Dynamics", 19, 278, 4},    {"DCO_Mode", 59, 278, 4},
            {"Mixer_Dynamics", 259, 278, 4}, {"Mixer_Mode", 299, 278, 4},
            {"VCF_HPF", 359, 32, 4},         {"VCF_Dynamics", 359, 278, 4},
            {"VCF_Mode", 399, 278, 4},       {"VCA_Mode", 489, 152, 2},
            {"VCA_Dynamics", 489, 278, 4},   {"LFO_Waveform", 18, 377, 3},
            {"ENV1_Keyfollow", 265, 388, 4}, {"ENV2_Keyfollow", 445, 388, 4},
            {"Chorus_Mode", 488, 398, 3},
        };
        // Drawn at 1x, so the image's pixel coordinates are the panel's own and the table's
        // numbers can be used directly.
        QImage panel = artPixmap("editor_panel", QSize(528, 456)).toImage();
        // A track is recognised by being nearly black, and a printed mark by being bright. Greys
        // from 12 to 150 count as neither.
        auto slot = [&](int x, int y) {
            return qGray(panel.pixel(x, y)) < 12;
        };
        auto printed = [&](int x, int y) {
            return qGray(panel.pixel(x, y)) > 150;
        };
        for (const Track& t : tracks) {
            // Collects every Top the control can take. A slider travels 80 pixels upwards in
            // whole-number steps: from 232, value 64 gives 232 - 40 = 192 and value 127 gives 152.
            // A four-way switch at 32 gives 32, 42, 52 and 62.
            QList<int> tops;
            if (t.positions == 0)
                for (int value = 0; value <= 127; ++value)
                    tops << t.top - value * 80 / 127;
            else
                for (int i = 0; i < t.positions; ++i)
                    tops << t.top + 10 * i;
            for (int top : tops) // the thumb's centre lies between columns 7 and 8
                QVERIFY2(slot(t.left + 7, top + 8) && slot(t.left + 8, top + 8),
                         qPrintable(QString("%1 off its track at Top %2").arg(t.control).arg(top)));
            // Eleven marks, 8 pixels apart because a tenth of the 80-pixel travel is 8, in the
            // column two pixels left of the thumb. For a top of 232 they lie on rows 239 (0 %) up
            // to 159 (100 %).
            if (t.positions == 0)
                for (int k = 0; k <= 10; ++k)
                    QVERIFY2(printed(t.left - 2, t.top + 7 - 8 * k),
                             qPrintable(QString("%1 has no mark %2").arg(t.control).arg(k)));
        }
    }

    void fineTuneEndValuesLieClearOfTheFrameBelow() {
        // The DCO-2 frame runs under the FINE TUNE knob along row 141: the
        // "-50" and "+50" printed above it leave it whole, with a dark row
        // between.
        QImage panel = artPixmap("editor_panel", QSize(528, 456)).toImage();
        // The reference colour comes from the same row, but right of the stretch under test, where
        // the end values cannot have touched it.
        const QRgb frame = panel.pixel(240, 141);
        // The reference itself must be bright. Otherwise a panel with no frame here would compare
        // dark with dark and pass.
        QVERIFY(qGray(frame) > 150);
        for (int x = 179; x <= 220; ++x) {
            // Exact equality, since even a slightly tinted pixel would mean that print runs into
            // the frame.
            QVERIFY2(panel.pixel(x, 141) == frame,
                     qPrintable(QString("frame broken at x %1").arg(x)));
            QVERIFY2(qGray(panel.pixel(x, 140)) < 80,
                     qPrintable(QString("print touches the frame at x %1").arg(x)));
        }
        // Without this count a panel that had lost its end values would pass the checks above.
        // More than 20 of the 450 pixels looked at must be bright.
        int printed = 0; // the end values are there, just above
        for (int y = 130; y < 140; ++y)
            for (int x = 176; x <= 220; ++x)
                printed += qGray(panel.pixel(x, y)) > 150;
        QVERIFY(printed > 20);
    }

    void displayFontLoadsAsJX8P() {
        int id = QFontDatabase::addApplicationFont(fontPath());
        // addApplicationFont returns -1 when it cannot load the file; the message then names the
        // path that was tried.
        QVERIFY2(id >= 0, qPrintable(fontPath()));
        QCOMPARE(QFontDatabase::applicationFontFamilies(id), QStringList{"JX8P"});
        // Found by family name, which works only while the font stays registered under the id
        // above.
        QFont font("JX8P");
        font.setPixelSize(18);
        QFontMetrics fm(font);
        // Ten characters, of any kind, fit the 121 x 18 display box.
        QVERIFY(fm.height() <= 18);
        // Wide, narrow and blank characters are all tried, because a proportional font could fit
        // some of them and not others. At the advance of 11 checked below, ten characters take 110
        // pixels.
        for (const char* text : {"8888888888", "WWWWWWWWWW", "          ", "iiiiiiiiii"})
            QVERIFY2(fm.horizontalAdvance(text) <= 121, text);
        // The font database is shared by the whole process, so the font is taken out again.
        QVERIFY(QFontDatabase::removeApplicationFont(id));
    }

    // Monospaced over the whole 8-bit character set: a code without a glyph
    // would be drawn from another font, in another width.
    void everyCharacterCodeHasACellOfOneWidth() {
        // QRawFont reads this one file and never substitutes another font, so a missing character
        // shows up instead of being borrowed elsewhere.
        QRawFont font(fontPath(), 18);
        QVERIFY(font.isValid());
        for (int code = 0; code < 256; ++code) {
            QList<quint32> glyphs = font.glyphIndexesForString(QString(QChar(code)));
            QCOMPARE(glyphs.size(), 1);
            // Index 0 is the font's own "missing glyph", which would have an advance too. The
            // width check alone would not notice it.
            QVERIFY2(glyphs[0] != 0, qPrintable(QString("code %1 has no glyph").arg(code)));
            // 11 is the nine-pixel cell plus one bearing column on each side, the same width
            // renderedCell draws.
            QCOMPARE(font.advancesForGlyphIndexes(glyphs).value(0).x(), 11.0);
        }
    }

    // The rows cover straight strokes, diagonals and blanks. Going by the segment map, '4' is the
    // upper left stroke B, the middle bar G and H, and the centre strokes D and K.
    void charactersLightTheirSegments_data() {
        QTest::addColumn<QChar>("ch");
        QTest::addColumn<QString>("segments");
        QTest::newRow("code 0: all") << QChar(0) << "ABCDEFGHIJKLMN";
        QTest::newRow("8") << QChar('8') << "ABFGHIMN";
        QTest::newRow("0") << QChar('0') << "ABFEJIMN";
        QTest::newRow("4") << QChar('4') << "BDGKH";
        QTest::newRow("M") << QChar('M') << "BCEFIM";
        QTest::newRow("*") << QChar('*') << "CEGHJL";
        QTest::newRow("backslash") << QChar('\\') << "CL";
        QTest::newRow("_") << QChar('_') << "N";
        QTest::newRow("blank") << QChar(' ') << "";
        // This row and the two after it are codes that draw nothing. They still need a glyph of
        // their own, as everyCharacterCodeHasACellOfOneWidth demands one for each code.
        QTest::newRow("lower case") << QChar('a') << "";
        QTest::newRow("unlisted mark") << QChar('!') << "";
        QTest::newRow("latin-1 letter") << QChar(0xC9) << "";
    }
    void charactersLightTheirSegments() {
        QFETCH(QChar, ch);
        QFETCH(QString, segments);
        QRawFont font(fontPath(), 18);
        QVERIFY(font.isValid());
        // Compares all 18 rows at once, so a segment lit by mistake fails just like one left dark.
        QCOMPARE(renderedCell(font, ch), expectedCell(segments));
    }
};

// The generated main creates the application object before any slot runs. Pixmaps and the font
// database need it, and fontPath asks it for the directory.
QTEST_MAIN(ArtTest)
#include "test_art.moc"
