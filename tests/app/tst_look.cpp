// The look of every screen as the user sees it, at two window sizes: where things are in the
// window, how large and heavy their texts are as rendered, and which colours a grab of the
// window shows, against the sizes of the design in its relative units.
#include "app/catalogo.h"
#include "app/picture_area.h"
#include "app/splash_screen.h"
#include "app/us_perfiles.h"
#include "app/vender.h"
#include "support/app_test.h"
#include "support/app_window.h"
#include "support/warning_test.h"
#include "toolkit/image_view.h"
#include "toolkit/in_page_card_grid.h"
#include "toolkit/outlined_field.h"
#include "toolkit/raised_button.h"
#include "toolkit/screen_metrics.h"
#include "toolkit/scrolling_card_grid.h"
#include "toolkit/theme.h"

#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <cmath>

namespace {
// Collects every difference between the screen and the design, so that one run shows them all.
class Look {
public:
    // With TARVELO_LOOK_SHOTS naming a folder, each window looked at is kept there as
    // FUNCTION-WIDTHxHEIGHT-PERCENT.png, as the screen showed it.
    explicit Look(QWidget* window)
        : m_image(onScreen(window))
    {
        // Without the variable, or when the folder cannot be made, no picture is kept; the checks
        // work on m_image in either case.
        const QString shots = qEnvironmentVariable("TARVELO_LOOK_SHOTS");
        if (shots.isEmpty() || !QDir().mkpath(shots))
            return;
        // The size is the window's own and the last number its scale: the welcome test at 1000 x
        // 500 with a pixel ratio of 1.5 gives welcome-1000x500-150.png.
        const QString name = QStringLiteral("%1-%2x%3-%4.png")
                                 .arg(QLatin1String(QTest::currentTestFunction()))
                                 .arg(window->width())
                                 .arg(window->height())
                                 .arg(std::lround(m_image.devicePixelRatio() * 100));
        m_image.save(QDir(shots).filePath(name));
    }

    // Notes a fault when the difference is greater than the tolerance, so one that equals it
    // passes: with the default, 51 is accepted for 50 and 51.5 is not. A tolerance of 0 asks for
    // the exact value. The test goes on after a fault.
    void near(const QString& what, double actual, double expected, double tolerance = 1.0)
    {
        if (std::abs(actual - expected) > tolerance)
            m_faults << QStringLiteral("%1: %2, not %3").arg(what).arg(actual).arg(expected);
    }
    // The same for a yes-or-no condition; what is the whole message, so callers word it as the
    // thing that should be true.
    void holds(const QString& what, bool ok)
    {
        if (!ok)
            m_faults << what;
    }
    // The text of widget as rendered: its pixel size (nominal, in text units) and, where the
    // design gives one, its weight; a weight of 600 or more shows as a bold face.
    void text(const QString& what, const QWidget* widget, double nominal, int weight = 0)
    {
        // QFontInfo describes the font the system really found, while widget->font() is what was
        // asked for. The size is taken from the first. The weight is compared as asked for, and
        // the face found must then be on the same side of 600: a weight of 500 drawn with a bold
        // face is a fault, and 700 drawn at 600 is not.
        const QFontInfo rendered(widget->font());
        near(what + QLatin1String(" text size"), rendered.pixelSize(), scaledTextSize(nominal));
        if (weight == 0)
            return;
        near(what + QLatin1String(" weight"), widget->font().weight(), weight, 0);
        holds(what + QLatin1String(" is bold as rendered"),
              (rendered.weight() >= 600) == (weight >= 600));
    }
    // Points and rectangles are in the window's coordinates; the grab has the screen's pixels
    // (1.5 of them to a coordinate at 150 %).
    QColor at(QPoint point) const { return m_image.pixelColor(device(point)); }
    // The darkest colour in rect (window coordinates): the colour of dark text drawn there.
    QColor ink(const QRect& rect) const { return extreme(rect, true); }
    // The lightest: the colour of light text on a dark fill.
    QColor lightInk(const QRect& rect) const { return extreme(rect, false); }
    void colour(const QString& what, const QColor& actual, const QColor& expected,
                int tolerance = 12)
    {
        // The channel that differs most decides: #2a2024 against #202020 is off by 10 in red and 4
        // in blue, which counts as 10 and is within 12.
        const int off = std::max({std::abs(actual.red() - expected.red()),
                                  std::abs(actual.green() - expected.green()),
                                  std::abs(actual.blue() - expected.blue())});
        if (off > tolerance)
            m_faults << QStringLiteral("%1: %2, not %3").arg(what, actual.name(), expected.name());
    }
    // The corners of rect (window coordinates) are rounded with radius over a fill of colour
    // fill: just inside the arc is fill, just outside it is not.
    void corners(const QString& what, const QRect& rect, double radius, const QColor& fill)
    {
        // An arc of radius r meets the diagonal r × 0.293 in from the corner. The two samples lie
        // about 2 px to either side of it, to keep off the smoothed edge: a radius of 30 crosses
        // at 8.8, so the point 6 px in must not be fill and the point 11 px in must be.
        const double in = radius * (1 - M_SQRT1_2); // where the arc crosses the diagonal
        const int outside = int(std::floor(in - 2));
        const int inside = int(std::ceil(in + 2));
        // The offsets count right and down from the top-left corner, which is the one sampled. A
        // difference of up to 6 in a channel is still fill.
        const auto isFill = [&](int dx, int dy) {
            const QColor c = at(rect.topLeft() + QPoint(dx, dy));
            return std::max({std::abs(c.red() - fill.red()), std::abs(c.green() - fill.green()),
                             std::abs(c.blue() - fill.blue())}) <= 6;
        };
        holds(what + QStringLiteral(" corner: fill %1 px in").arg(inside), isFill(inside, inside));
        // With a radius of less than about 7 the outer point would fall outside the rectangle, so
        // it is not looked at and the condition holds.
        holds(what + QStringLiteral(" corner: no fill %1 px in").arg(outside),
              outside < 0 || !isFill(outside, outside));
    }
    QStringList faults() const { return m_faults; }

private:
    // The window as the screen shows it once it has painted what it holds now. The screen
    // keeps the last frame painted: just after a slide ends, on a busy machine, that can still
    // be a frame of the slide, the page a few pixels short of its place.
    static QImage onScreen(QWidget* window)
    {
        // repaint() paints before it returns; update() would merely queue the paint, and the grab
        // could come first.
        window->repaint();
        return window->screen()->grabWindow(window->winId()).toImage();
    }
    QColor extreme(const QRect& rect, bool darkest) const
    {
        // Starts from the opposite extreme, so the first pixel that is darker than white, or
        // lighter than black, takes its place. An empty area gives back this starting colour.
        QColor found = darkest ? Qt::white : Qt::black;
        // The rectangle is turned into the grab's pixels and cut to the image, so parts of a
        // widget that reach outside the window are left out and not read out of range.
        const QRect area =
            QRect(device(rect.topLeft()), device(rect.bottomRight())) & m_image.rect();
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = m_image.pixelColor(x, y);
                if (darkest ? c.lightness() < found.lightness() : c.lightness() > found.lightness())
                    found = c;
            }
        }
        return found;
    }

    QPoint device(QPoint point) const
    {
        // At a ratio of 1.5 the point (30, 11) becomes (45, 17), since 16.5 is rounded up.
        const double ratio = m_image.devicePixelRatio();
        return QPoint(int(std::lround(point.x() * ratio)), int(std::lround(point.y() * ratio)));
    }

    QImage m_image;
    QStringList m_faults;
};

// A macro and not a method, because QVERIFY2 has to return from the test function itself. A Look
// notes its faults silently, so a test that did not end with this would pass whatever was found.
#define VERIFY_LOOK(look)                                                                          \
    QVERIFY2((look).faults().isEmpty(), qPrintable((look).faults().join(QLatin1String("\n  "))))

// Where label's text lines are, in window coordinates.
QRect textBox(const QLabel* label)
{
    // A label can be larger than the text in it, and the design gives distances between texts. The
    // text is therefore measured again within the label's contents, with the label's own alignment
    // and with word wrap, and the result is mapped to the window.
    const QRect box = QFontMetrics(label->font())
                          .boundingRect(label->contentsRect(),
                                        int(label->alignment()) | Qt::TextWordWrap, label->text());
    return inWindow(label, box);
}

QLabel* labelWithText(const QWidget* screen, const QString& text)
{
    // Looks through nested children too and takes the first label whose text matches exactly.
    // Without a match the result is null, so callers verify it before use.
    for (QLabel* label : screen->findChildren<QLabel*>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

// The card of row in grid, in window coordinates.
QRect cardInWindow(const CardGridView* grid, int row)
{
    // visualRect() is relative to the viewport, so it is mapped from there; mapping from the grid
    // would be off by any frame or margin around the viewport.
    return inWindow(grid->viewport(), grid->visualRect(grid->model()->index(row, 0)));
}

// The gap from the bottom edge of a rectangle to the top edge of the next, in pixels.
int gap(const QRect& above, const QRect& below)
{
    // QRect::bottom() is the last row inside the rectangle, hence the 1: a box from row 10 to row
    // 29 and another starting at 35 have 5 rows between them. Rectangles that overlap give a
    // negative gap.
    return below.top() - above.bottom() - 1;
}
} // namespace

// Compares the screens with the design in one pattern: open a window of the row's size, bring the
// screen up, grab it once in a Look, gather the faults and report them together in VERIFY_LOOK.
// Positions and fonts are read from the live widgets but colours from the grab, so nothing may
// move or repaint between making the Look and the last sample. The context menu is a window of its
// own, so its test grabs the menu itself and works without a Look.
class TestLook : public AppTest {
    Q_OBJECT

public:
    TestLook()
        : AppTest(PhotoHost::None) // the layout is the same without photographs
    {
    }

private Q_SLOTS:
    void initTestCase();

    void welcome_data() { sizes(); }
    void welcome();
    void catalog_data() { sizes(); }
    void catalog();
    void profile_data() { sizes(); }
    void profile();
    void sellForm_data() { sizes(); }
    void sellForm();
    void fieldContextMenu_data();
    void fieldContextMenu();

private:
    // The two sizes differ in proportion, 2 to 1 and 1.6 to 1, so a length taken from the width
    // where the design means the height cannot be right in both.
    static void sizes()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1000 x 500") << QSize(1000, 500);
        QTest::newRow("1440 x 900") << QSize(1440, 900);
    }
};

void TestLook::initTestCase()
{
    // Qt Test finds initTestCase() by name and calls this one in place of the base class's, so the
    // base's preparation has to be called from here.
    AppTest::initTestCase();
    // Where the display's dots per inch are set (under Wine, tests/windows/wine-env.sh), the
    // looks are those of the scale they give.
    if (const int dpi = qEnvironmentVariableIntValue("TARVELO_WINE_DPI"); dpi > 0)
        QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), dpi / 96.0);
}

void TestLook::welcome()
{
    QFETCH(QSize, size);
    AppWindow window(size);
    QVERIFY(window.isActive());
    auto* splash = window.top<SplashScreen>();
    QVERIFY(splash);
    const QLabel* title = labelWithText(splash, QStringLiteral("Bienvenido a Tarvelo"));
    const QLabel* subtitle = labelWithText(splash, QStringLiteral("Apoya Emprendedores Locales"));
    // The icon is recognised as the label that holds a pixmap; if there were several, the last one
    // found would be used.
    const QLabel* icon = nullptr;
    for (const QLabel* label : splash->findChildren<QLabel*>()) {
        if (!label->pixmap().isNull())
            icon = label;
    }
    // Checked before the Look is made, because the lines below use all three pointers without
    // looking again.
    QVERIFY(title && subtitle && icon);
    Look look(window.app.get());

    const QRect iconBox = inWindow(icon);
    // The icon has a fixed size in the design, unlike the distances around it, so it must be
    // exactly 120 in both windows.
    look.near(QStringLiteral("icon width"), iconBox.width(), 120, 0);
    look.near(QStringLiteral("icon height"), iconBox.height(), 120, 0);
    // center() is a whole pixel: a box from 440 to 559 gives 499, and with the half added 499.5,
    // which the tolerance of 1 accepts for a middle of 500.
    look.near(QStringLiteral("icon centred"), iconBox.center().x() + 0.5, size.width() / 2.0);
    look.colour(QStringLiteral("icon"), look.ink(iconBox), Theme::dark);
    look.near(QStringLiteral("icon to title"), gap(iconBox, textBox(title)), heightPercent(3));
    look.text(QStringLiteral("title"), title, 24, 700);
    look.near(QStringLiteral("title to subtitle"), gap(textBox(title), textBox(subtitle)),
              heightPercent(1));
    look.text(QStringLiteral("subtitle"), subtitle, 14, 500);
    // The darkest pixel stands for the text's colour, since the edges of the letters are blended
    // with the background and come out lighter.
    const QColor titleInk = look.ink(textBox(title));
    const QColor subtitleInk = look.ink(textBox(subtitle));
    look.colour(QStringLiteral("title"), titleInk, Theme::text);
    look.holds(QStringLiteral("the subtitle is lighter than the title"),
               subtitleInk.lightness() > titleInk.lightness() + 20);

    const QRect buy = inWindow(splash->buyButton());
    const QRect sell = inWindow(splash->sellButton());
    look.near(QStringLiteral("subtitle to buttons"), gap(textBox(subtitle), buy), heightPercent(5));
    look.near(QStringLiteral("gap between the buttons"), sell.left() - buy.right() - 1,
              widthPercent(5));
    // One past the right edge is used so that the middle comes out whole: buttons from 75 to 474
    // and from 525 to 924 give (75 + 925) / 2 = 500.
    look.near(QStringLiteral("buttons centred"), (buy.left() + sell.right() + 1) / 2.0,
              size.width() / 2.0);
    look.holds(QStringLiteral("buttons side by side"), buy.top() == sell.top());
    look.holds(QStringLiteral("the buttons say Comprar and Vender"),
               splash->buyButton()->text() == QLatin1String("Comprar") &&
                   splash->sellButton()->text() == QLatin1String("Vender"));
    for (RaisedButton* button : {splash->buyButton(), splash->sellButton()}) {
        const QString name = button->text();
        const QRect box = inWindow(button);
        // What remains of the height after one line of text is the space above and below together,
        // hence twice the design's padding in the next check.
        look.near(name + QLatin1String(" width"), box.width(), widthPercent(40));
        look.text(name, button, 20, 400);
        look.near(name + QLatin1String(" space around the label"),
                  box.height() - QFontMetricsF(button->font()).height(), 2 * heightPercent(8.5));
        // The fill is sampled 40 px in, past the rounding of 30, and passed on as found, so this
        // check is about the shape alone; the colours themselves are compared after the loop.
        look.corners(name, box, 30, look.at(QPoint(box.left() + 40, box.center().y())));
    }
    look.colour(QStringLiteral("Comprar fill"), look.at(QPoint(buy.left() + 8, buy.center().y())),
                Theme::dark);
    // The search is for the lightest pixel, so the box is drawn in by 30 and 10 px: whatever shows
    // behind the rounded corners could be lighter than the label and would be taken for it. The
    // search for Vender's dark text takes the whole box.
    look.colour(QStringLiteral("Comprar label"), look.lightInk(buy.adjusted(30, 10, -30, -10)),
                Theme::onDark);
    look.colour(QStringLiteral("Vender fill"), look.at(QPoint(sell.left() + 8, sell.center().y())),
                Theme::muted);
    // Thin smoothed strokes may never reach their full colour over the fill, so small text is
    // given a wider tolerance.
    look.colour(QStringLiteral("Vender label"), look.ink(sell), Theme::text, 40);
    // The column is centred in the window.
    look.near(QStringLiteral("column centred"), (iconBox.top() + buy.bottom() + 1) / 2.0,
              size.height() / 2.0);
    VERIFY_LOOK(look);
}

void TestLook::catalog()
{
    QFETCH(QSize, size);
    AppWindow window(size);
    QVERIFY(window.isActive());
    click(window.top<SplashScreen>()->buyButton());
    // The screen has to be at rest before the Look below takes its picture, because positions read
    // later from the widgets must agree with the grab.
    window.settle();
    auto* catalog = window.top<CatalogScreen>();
    QVERIFY(catalog);
    Look look(window.app.get());

    const QRect bar = inWindow(window.navigator->topBar());
    look.text(QStringLiteral("top bar title"), window.navigator->topBar()->titleLabel(), 20);
    look.colour(QStringLiteral("top bar title"),
                look.ink(textBox(window.navigator->topBar()->titleLabel())), Theme::text);
    const QLabel* intro = catalog->introduction();
    look.text(QStringLiteral("introduction"), intro, 14, 600);
    const QRect introBox = inWindow(intro);
    // Two insets lie inside one another, so they add up: 2 and 25 on either side. The inset of 2
    // is in units of the width in the vertical direction too, which is why the distances above and
    // below the text mix width and height units.
    look.near(QStringLiteral("introduction, left inset"), introBox.left(),
              widthPercent(2) + widthPercent(25));
    look.near(QStringLiteral("introduction, right inset"), size.width() - introBox.right() - 1,
              widthPercent(2) + widthPercent(25));
    look.near(QStringLiteral("introduction, above"), gap(bar, textBox(intro)),
              widthPercent(2) + heightPercent(2));
    look.colour(QStringLiteral("introduction"), look.ink(textBox(intro)), Theme::text, 30);

    ScrollingCardGrid* grid = catalog->grid();
    const auto card = [grid](int row) { return cardInWindow(grid, row); };
    // Several lengths rounded one by one add up in this gap, so it gets half a pixel more than the
    // default.
    look.near(QStringLiteral("introduction to the first row"), gap(textBox(intro), card(0)),
              heightPercent(2) + widthPercent(2), 1.5);
    look.near(QStringLiteral("first card, left"), card(0).left(),
              widthPercent(2) + widthPercent(2));
    look.near(QStringLiteral("cards across"), card(1).left() - card(0).right() - 1,
              widthPercent(2));
    // In three columns card 3 is the one directly below card 0.
    look.near(QStringLiteral("cards down"), gap(card(0), card(3)), heightPercent(2));
    // The cast is needed because two whole numbers would divide to 0. A card 150 wide has to be
    // 200 high.
    look.near(QStringLiteral("card width to height"), double(card(0).width()) / card(0).height(),
              0.75, 0.01);
    look.holds(QStringLiteral("three columns"), card(2).top() == card(0).top() &&
                                                    card(3).left() == card(0).left() &&
                                                    card(3).top() > card(0).bottom());
    // It wraps in its narrow block when, in the font at hand, it is wider than the block.
    const QFontMetrics introMetrics(intro->font());
    // Says both things at once: a text wider than its label must take more than one line, and one
    // that fits must not. No width is fixed, so the check holds for whichever font the machine
    // has.
    look.holds(QStringLiteral("the introduction wraps only when wider than its block"),
               (intro->height() > introMetrics.height()) ==
                   (introMetrics.horizontalAdvance(intro->text()) > intro->width()));
    // Measured to the edge of the viewport and not of the window, since a vertical scroll bar
    // would take its width from between them.
    look.near(QStringLiteral("last card, right"),
              inWindow(grid->viewport()).right() - card(2).right(), widthPercent(2));
    // The delegate paints the names and descriptions, so there is no label to hand to
    // Look::text(). The fonts in its style are looked up instead, again as the system really finds
    // them.
    const CardStyle& style = grid->cardDelegate()->style();
    look.near(QStringLiteral("card name size"), QFontInfo(style.titleFont).pixelSize(),
              scaledTextSize(12));
    look.holds(QStringLiteral("card name bold"), QFontInfo(style.titleFont).weight() >= 600);
    look.near(QStringLiteral("card description size"), QFontInfo(style.subtitleFont).pixelSize(),
              scaledTextSize(10));
    // Radius and elevation are plain numbers in the style, so they are compared exactly and not
    // read from the picture.
    look.near(QStringLiteral("card radius"), style.radius, 15, 0);
    look.near(QStringLiteral("card elevation"), style.elevation, 4, 0);
    VERIFY_LOOK(look);
}

void TestLook::profile()
{
    QFETCH(QSize, size);
    AppWindow window(size);
    QVERIFY(window.isActive());
    window.navigator->push(new StoreProfileScreen(CatalogScreen::sampleStores().at(3)));
    window.settle();
    auto* profile = window.top<StoreProfileScreen>();
    QVERIFY(profile);
    // The heading is looked for by its text, so a change of its wording ends the test here and not
    // in a wrong distance below.
    const QLabel* heading = labelWithText(profile, QStringLiteral("Productos Disponibles"));
    QVERIFY(heading);
    Look look(window.app.get());

    const QRect bar = inWindow(window.navigator->topBar());
    look.text(QStringLiteral("top bar title"), window.navigator->topBar()->titleLabel(), 20);
    const QRect photo = inWindow(profile->photo());
    // The same 0.8 units of the width serve above the photograph and to its left.
    look.near(QStringLiteral("photo, above"), gap(bar, photo), widthPercent(0.8));
    look.near(QStringLiteral("photo, left"), photo.left(), widthPercent(0.8));
    look.near(QStringLiteral("photo height"), photo.height(), heightPercent(25));
    // From here down the distances run from text to text or from text to button; the empty room
    // inside a label is left out of them.
    const QRect name = textBox(profile->nameLabel());
    look.near(QStringLiteral("photo to name"), gap(photo, name), heightPercent(2));
    look.text(QStringLiteral("name"), profile->nameLabel(), 22, 700);
    look.colour(QStringLiteral("name"), look.ink(name), Theme::text);
    const QRect description = textBox(profile->descriptionLabel());
    look.near(QStringLiteral("name to description"), gap(name, description), heightPercent(1));
    look.text(QStringLiteral("description"), profile->descriptionLabel(), 14);
    // The tolerance of 30 leaves room for thin grey strokes that are blended with the background.
    look.colour(QStringLiteral("description, grey"), look.ink(description), Theme::greyText, 30);
    const QRect contact = inWindow(profile->contactButton());
    look.near(QStringLiteral("description to Contactar"), gap(description, contact),
              heightPercent(5));
    look.text(QStringLiteral("Contactar"), profile->contactButton(), 16);
    // Four pixels are left off on every side, so the search for the darkest pixel stays clear of
    // the button's edge and finds the label.
    look.colour(QStringLiteral("Contactar label"), look.ink(contact.adjusted(4, 4, -4, -4)),
                Theme::text, 30);
    look.near(QStringLiteral("Contactar, left"), contact.left(), widthPercent(0.8));
    look.near(QStringLiteral("Contactar to heading"), gap(contact, textBox(heading)),
              heightPercent(5));
    look.text(QStringLiteral("heading"), heading, 18, 700);
    look.colour(QStringLiteral("heading"), look.ink(textBox(heading)), Theme::text);

    InPageCardGrid* grid = profile->productGrid();
    const auto card = [grid](int row) { return cardInWindow(grid, row); };
    const QRect gridBox = inWindow(grid);
    look.near(QStringLiteral("heading to grid"), gap(textBox(heading), gridBox), heightPercent(2));
    look.near(QStringLiteral("grid inset, left"), card(0).left() - gridBox.left(), widthPercent(5));
    look.near(QStringLiteral("grid inset, top"), card(0).top() - gridBox.top(), widthPercent(5));
    // Card 4 is the last of the five products and so marks the bottom of the second row. The two
    // bottoms are edges of the same kind, so their difference is the distance itself, without the
    // 1 that gap() takes off.
    look.near(QStringLiteral("grid inset, bottom"), gridBox.bottom() - card(4).bottom(),
              widthPercent(5));
    // The spacing between columns is in units of the width and that between rows in units of the
    // height, so the two differ although both are 5.
    look.near(QStringLiteral("products across"), card(1).left() - card(0).right() - 1,
              widthPercent(5));
    look.near(QStringLiteral("products down"), gap(card(0), card(3)), heightPercent(5));
    look.near(QStringLiteral("product width to height"), double(card(0).width()) / card(0).height(),
              0.9, 0.01);
    const CardStyle& style = grid->cardDelegate()->style();
    look.near(QStringLiteral("product name size"), QFontInfo(style.titleFont).pixelSize(),
              scaledTextSize(14));
    // The price is drawn in the style's detail font, apart from the name in the title font.
    look.near(QStringLiteral("product price size"), QFontInfo(style.detailFont).pixelSize(),
              scaledTextSize(12));
    look.holds(QStringLiteral("product price bold"), QFontInfo(style.detailFont).weight() >= 600);
    VERIFY_LOOK(look);
}

void TestLook::sellForm()
{
    QFETCH(QSize, size);
    AppWindow window(size);
    QVERIFY(window.isActive());
    click(window.top<SplashScreen>()->sellButton());
    window.settle();
    auto* form = window.top<SellScreen>();
    QVERIFY(form);
    form->setFocus(); // no control shows focus in the grab
    Look look(window.app.get());

    const QRect bar = inWindow(window.navigator->topBar());
    look.text(QStringLiteral("top bar title"), window.navigator->topBar()->titleLabel(), 16);
    look.near(QStringLiteral("top bar title centred"),
              textBox(window.navigator->topBar()->titleLabel()).center().x() + 0.5,
              size.width() / 2.0, 1);
    const QRect area = inWindow(form->pictureArea());
    // The page's viewport is what the picture area has to fill: if a scroll bar is shown it is
    // narrower than the window, so the width is taken from here, less the inset on both sides.
    const QWidget* page = form->findChild<QScrollArea*>()->viewport();
    look.near(QStringLiteral("picture area, above"), gap(bar, area), widthPercent(2));
    look.near(QStringLiteral("picture area, left"), area.left(), widthPercent(2));
    look.near(QStringLiteral("picture area, full width"), area.width(),
              page->width() - 2 * widthPercent(2));
    look.near(QStringLiteral("picture area height"), area.height(), heightPercent(20));
    // Thirty pixels in is past the rounding of 25. The colour found is compared with the theme
    // first, within 4, and then serves as the fill for the corner check.
    const QColor tint = look.at(QPoint(area.left() + 30, area.center().y()));
    look.colour(QStringLiteral("picture area fill"), tint, Theme::fieldFill, 4);
    look.corners(QStringLiteral("picture area"), area, 25, tint);

    const QRect name = inWindow(form->nameField());
    const QRect description = inWindow(form->descriptionField());
    const QRect price = inWindow(form->priceField());
    look.near(QStringLiteral("picture area to name"), gap(area, name), heightPercent(2));
    look.near(QStringLiteral("name to description"), gap(name, description), heightPercent(2));
    look.near(QStringLiteral("description to price"), gap(description, price), heightPercent(2));
    // Sampled near the right end, 20 px in at half height, away from where the text of a field
    // starts.
    for (const QRect& field : {name, description, price})
        look.colour(QStringLiteral("field fill"),
                    look.at(QPoint(field.right() - 20, field.center().y())), Theme::fieldFill, 4);

    RaisedButton* publish = form->publishButton();
    const QRect button = inWindow(publish);
    look.near(QStringLiteral("price to Publicar Producto"), gap(price, button), heightPercent(5));
    look.text(QStringLiteral("Publicar Producto"), publish, 16);
    const QFontMetricsF label(publish->font());
    // The button's width less the width of its text is the room on both sides together, hence
    // twice the design's 6; the height is treated in the same way below.
    look.near(QStringLiteral("Publicar Producto, space at the sides"),
              button.width() - label.horizontalAdvance(publish->text()), 2 * widthPercent(6), 2);
    look.near(QStringLiteral("Publicar Producto, space above and below"),
              button.height() - label.height(), 2 * heightPercent(1.5), 1.5);
    // At half height the rounded corners do not reach, so 8 px in is already fill, left of the
    // label.
    const QColor fill = look.at(QPoint(button.left() + 8, button.center().y()));
    look.colour(QStringLiteral("Publicar Producto fill"), fill, Theme::dark);
    look.corners(QStringLiteral("Publicar Producto"), button, 20, fill);
    VERIFY_LOOK(look);
}

void TestLook::fieldContextMenu_data()
{
    // The value names the field to open the menu on. The test compares it with "name" and
    // "description" and takes the price field for anything else.
    QTest::addColumn<QString>("field");
    // ASCII tags: a child process gets its tag on the command line, which Windows passes in
    // its own code page.
    QTest::newRow("name, one line") << QStringLiteral("name");
    QTest::newRow("description, several lines") << QStringLiteral("description");
    QTest::newRow("price, one line with an icon") << QStringLiteral("price");
}

// A right click on a field opens Qt's menu for its text: a popup of its own, drawn in the
// light look with dark text, and in Spanish like the rest of the app.
void TestLook::fieldContextMenu()
{
    TARVELO_WARNINGS_EXPECTED();
    // The offscreen platform can neither raise the popup's window nor grab the keyboard for
    // it; it says so.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        // Qt Test also fails a test when a message announced in this way does not come, so the two
        // are announced on the one platform that prints them.
        QTest::ignoreMessage(QtWarningMsg, "This plugin does not support raise()");
        QTest::ignoreMessage(QtWarningMsg, "This plugin does not support grabbing the keyboard");
    }
    QFETCH(QString, field);
    AppWindow window(QSize(1000, 500));
    QVERIFY(window.isActive());
    click(window.top<SplashScreen>()->sellButton());
    window.settle();
    auto* form = window.top<SellScreen>();
    QVERIFY(form);
    OutlinedField* target = field == QLatin1String("name")          ? form->nameField()
                            : field == QLatin1String("description") ? form->descriptionField()
                                                                    : form->priceField();
    // The editor inside the field receives the keys and the menu event, as it is the widget that
    // holds the text.
    QWidget* editor = target->editor();
    editor->setFocus();
    // With text in the field the menu has something to act on, so at least one of its entries is
    // enabled; the check of the text's colour needs such an entry.
    QTest::keyClicks(editor, QStringLiteral("Cesta de mimbre 25"));

    const QPoint at = editor->rect().center();
    // The event goes straight to the editor and carries the same point twice, in the editor's
    // coordinates and in the screen's, because the menu is placed with the second.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, editor->mapToGlobal(at));
    QCoreApplication::sendEvent(editor, &event);
    QMenu* menu = nullptr;
    // Assigns and tests in one expression: the wait repeats it until the active popup is a menu,
    // and menu then already points to it. With no popup the cast gives null and the wait goes on.
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
    QVERIFY(QTest::qWaitForWindowExposed(menu));

    QStringList texts;
    const QAction* enabled = nullptr;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        // Drops the mark of the access key and the shortcut after the tab, so "&Undo" followed by
        // a tab and "Ctrl+Z" is compared as "Undo".
        texts << QString(action->text()).remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
        if (action->isEnabled() && !enabled)
            enabled = action;
    }
    for (const char* english : {"Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Select All"})
        QVERIFY2(!texts.contains(QLatin1String(english)), qPrintable(texts.join(u", ")));
    // These five must be there, and further entries are allowed. The English list above is longer,
    // so an entry that was left untranslated is found even if its Spanish name is not asked for
    // here.
    for (const char* spanish : {"Deshacer", "Cortar", "Copiar", "Pegar", "Seleccionar todo"})
        QVERIFY2(texts.contains(QString::fromUtf8(spanish)), qPrintable(texts.join(u", ")));

    // Its own background, light and opaque: the most common colour of the menu as drawn.
    const QImage image = menu->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    }
    // Zero is fully transparent black. While that colour does not occur its count is 0, so the
    // first one seen replaces it; if it is the most common one it stays, and the check for an
    // opaque fill fails as it should.
    QRgb background = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > counts.value(background))
            background = it.key();
    }
    // fromRgba() keeps the alpha; a QColor made directly from the number would be opaque whatever
    // the menu had drawn.
    const QColor fill = QColor::fromRgba(background);
    QVERIFY2(fill.alpha() == 255 && fill.lightness() >= 230,
             qPrintable(fill.name(QColor::HexArgb)));
    QVERIFY(enabled);
    // Starts at the lightest value and sinks to the darkest pixel found in the entry's row, so an
    // empty row would leave 255 and fail.
    int darkest = 255;
    // actionGeometry() takes a pointer that is not const, hence the cast. An enabled entry is used
    // because disabled ones are usually drawn paler and would say little about the text's colour.
    const QRect logical = menu->actionGeometry(const_cast<QAction*>(enabled));
    const double ratio = image.devicePixelRatio();
    // The entry's place is in the menu's coordinates and the image in pixels: at 1.5 an entry at
    // (0, 20) of 160 x 24 is read at (0, 30) over 240 x 36. Cutting it to the image keeps a
    // rounded edge from running over.
    const QRect line = QRect(QPoint(int(logical.left() * ratio), int(logical.top() * ratio)),
                             logical.size() * ratio) &
                       image.rect();
    for (int y = line.top(); y <= line.bottom(); ++y) {
        for (int x = line.left(); x <= line.right(); ++x)
            darkest = std::min(darkest, image.pixelColor(x, y).lightness());
    }
    QVERIFY2(darkest < 100, qPrintable(QString::number(darkest)));
    // Closes the popup before the window goes, so that the next row does not find it still active.
    menu->close();
}

QTEST_MAIN(TestLook)
#include "tst_look.moc"
