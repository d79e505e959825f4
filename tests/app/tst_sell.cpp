// The sell form: its picture chosen through the picker service, Qt's own dialog, dropped
// files, and pictures that are not what they claim.
#include "app/picture_area.h"
#include "app/splash_screen.h"
#include "app/vender.h"
#include "services/file_selector.h"
#include "services/registry.h"
#include "support/app_test.h"
#include "support/app_window.h"
#include "support/bad_files.h"
#include "support/fake_services.h"
#include "support/fixtures.h"
#include "support/probes.h"
#include "support/warning_test.h"
#include "toolkit/outlined_field.h"
#include "toolkit/raised_button.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#ifdef Q_OS_UNIX
#include <QScopeGuard>
#endif

// Drives the sell form through a real window: a test opens the welcome screen, clicks through to
// the form, and hands it a picture by answering the fake picker, through Qt's own dialog, or by
// sending drop events. The picked path is kept apart from the picture's state, which settles
// later, so paths are mostly compared directly while states are waited for. The fake picker and
// the scratch folder come from the base class. A tap has to open a request before the fake can
// answer it, and tests that swap the registered services leave the base's picker alone from then
// on.
class TestSell : public AppTest {
    Q_OBJECT

private Q_SLOTS:
    void pickingThroughTheService();
    void aServiceReplacedWhileTheFormIsOpenIsNotUsed();
    void pickerRequestIsTheGalleryOne();
    void backWhileTheDialogIsOpenIsHarmless();
    void formOpensEmptyAgain();
    void realDialogOffersOneImagesFilter();
    void realDialogSpeaksSpanish();
    void badPictures_data();
    void badPictures();
    void dropAcceptsImagesOnly();
};

void TestSell::pickingThroughTheService()
{
    AppWindow window;
    QVERIFY(window.isActive());
    click(window.top<SplashScreen>()->sellButton());
    auto* sell = window.top<SellScreen>();
    QVERIFY(sell);
    QCOMPARE(window.navigator->topBar()->title(), QStringLiteral("Vender Producto"));
    PictureArea* area = sell->pictureArea();
    QCOMPARE(area->state(), PictureArea::State::Empty);

    QTest::keyClicks(sell->nameField()->lineEdit(), QStringLiteral("Botas"));
    QTest::keyClicks(sell->descriptionField()->textEdit(), QStringLiteral("De cuero"));
    QTest::keyClicks(sell->priceField()->lineEdit(), QStringLiteral("veinte"));

    // Cancel: nothing changes.
    click(area);
    QVERIFY(m_picker->isOpen());
    m_picker->cancel();
    QCOMPARE(area->state(), PictureArea::State::Empty);
    QVERIFY(!sell->pickedImage());

    // A choice shows the picture; the texts stay.
    const QString red = m_dir.filePath(QStringLiteral("roja.jpg"));
    const QString green = m_dir.filePath(QStringLiteral("verde.png"));
    QVERIFY(Fixtures::writeFile(red, Fixtures::encodedImage(QSize(800, 600), "JPG", Qt::red)));
    QVERIFY(Fixtures::writeFile(green, Fixtures::encodedImage(QSize(600, 800), "PNG", Qt::green)));
    click(area);
    m_picker->choose(red);
    QCOMPARE(sell->pickedImage(), red);
    QTRY_COMPARE(area->state(), PictureArea::State::Shown);
    // Pure red has a red channel of 255, but JPEG is lossy, so the test asks only for a clear
    // amount of red, at a quarter of the width and half the height, instead of an exact colour.
    QVERIFY(area->shownImage()
                .pixelColor(area->shownImage().width() / 4, area->shownImage().height() / 2)
                .red() > 100);
    // The image is measured in device pixels and the widget in logical ones, hence the ratio: an
    // area 400 wide at a ratio of 2 may hold at most 800 pixels across. A picture kept at a larger
    // size than the area can show fails here.
    QVERIFY(area->shownImage().width() <= area->width() * area->devicePixelRatioF());

    // A second choice replaces the first.
    click(area);
    m_picker->choose(green);
    QCOMPARE(sell->pickedImage(), green);
    // The state alone proves nothing here, because it may still be Shown from the first picture.
    // Qt::red has no green in it, so waiting for both conditions together passes only once the
    // second picture has replaced the first.
    QTRY_VERIFY(area->state() == PictureArea::State::Shown &&
                area->shownImage()
                        .pixelColor(area->shownImage().width() / 4, area->shownImage().height() / 2)
                        .green() > 100);

    QCOMPARE(sell->nameField()->text(), QStringLiteral("Botas"));
    QCOMPARE(sell->descriptionField()->text(), QStringLiteral("De cuero"));
    QCOMPARE(sell->priceField()->text(), QStringLiteral("veinte"));

    // "Publicar Producto" changes nothing.
    QCOMPARE(sell->publishButton()->text(), QStringLiteral("Publicar Producto"));
    click(sell->publishButton());
    QCOMPARE(window.navigator->depth(), 2);
    QCOMPARE(sell->nameField()->text(), QStringLiteral("Botas"));
    QCOMPARE(sell->pickedImage(), green);
}

void TestSell::aServiceReplacedWhileTheFormIsOpenIsNotUsed()
{
    // The form opened with one picker; another replaces it (and the first is destroyed). A tap
    // asks the one registered now.
    AppWindow window;
    QVERIFY(window.isActive());
    click(window.top<SplashScreen>()->sellButton());
    auto* sell = window.top<SellScreen>();
    QVERIFY(sell);
    auto replacement = std::make_unique<FakeImagePicker>();
    // Taken before the move below, which leaves replacement empty; the registry owns the picker
    // from then on, and this pointer only observes it.
    FakeImagePicker* now = replacement.get();
    Services::install(std::make_unique<DialogFileSelector>(), std::move(replacement));
    m_picker = nullptr; // destroyed
    click(sell->pictureArea());
    // The count starts with a fresh picker, so one request means the tap looked the service up at
    // that moment. A form that had kept the picker it opened with would be calling a destroyed
    // object.
    QCOMPARE(now->requests, 1);
    const QString path = m_dir.filePath(QStringLiteral("nueva.png"));
    QVERIFY(Fixtures::writeFile(path, Fixtures::encodedImage(QSize(300, 200), "PNG")));
    now->choose(path);
    QCOMPARE(sell->pickedImage(), path);
}

void TestSell::pickerRequestIsTheGalleryOne()
{
    AppWindow window;
    QVERIFY(window.isActive());
    click(window.top<SplashScreen>()->sellButton());
    auto* sell = window.top<SellScreen>();
    // Keyboard: the picture area is first in the form; Enter opens the picker.
    sell->pictureArea()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sell->pictureArea(), Qt::Key_Return);
    QTRY_COMPARE(m_picker->requests, 1);
    const PickImageRequest& request = m_picker->lastRequest;
    QCOMPARE(request.source, PickImageRequest::Source::Gallery);
    // The gallery is asked for the picture as it is: no limit on width or height, and full quality
    // below.
    QVERIFY(!request.maxWidth && !request.maxHeight);
    QCOMPARE(request.quality, 100);
    QVERIFY(request.requestFullMetadata);
    QCOMPARE(request.preferredCamera, PickImageRequest::Camera::Rear);
    m_picker->cancel();
    QCOMPARE(sell->pictureArea()->accessibleName(), QStringLiteral("Agregar Imagen"));

    // Tab walks the form in order.
    QWidget* order[] = {sell->nameField()->editor(), sell->descriptionField()->editor(),
                        sell->priceField()->editor(), sell->publishButton()};
    sell->pictureArea()->setFocus(Qt::TabFocusReason);
    // The picture area is the starting point and so is not in the list. Each Tab goes to whichever
    // widget has the focus by then, so one wrong stop fails at that step. The description is a
    // multi-line editor, where Tab must move on instead of typing a tab character.
    for (QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    QVERIFY(sell->priceField()->editor()->inputMethodHints().testFlag(Qt::ImhFormattedNumbersOnly));
    QVERIFY(sell->descriptionField()->editor()->inputMethodHints().testFlag(Qt::ImhMultiLine));
}

void TestSell::backWhileTheDialogIsOpenIsHarmless()
{
    AppWindow window;
    QVERIFY(window.isActive());
    click(window.top<SplashScreen>()->sellButton());
    // A QPointer turns null when the screen is destroyed, which is what the test waits for after
    // going back; a plain pointer would dangle and could not tell.
    QPointer<SellScreen> sell = window.top<SellScreen>();
    click(sell->pictureArea());
    QVERIFY(m_picker->isOpen());
    window.back();
    // The form has to be gone before the picker answers, otherwise the choice below would reach a
    // living screen and the late answer would go untested.
    QTRY_VERIFY(sell.isNull());
    const QString path = m_dir.filePath(QStringLiteral("tarde.jpg"));
    QVERIFY(Fixtures::writeFile(path, Fixtures::encodedImage(QSize(64, 64), "JPG")));
    m_picker->choose(path); // the late answer finds no screen, and touches nothing
    QCoreApplication::processEvents();
    QVERIFY(window.top<SplashScreen>());
    QCOMPARE(window.navigator->depth(), 1);
}

// Leaves the form with a name and a picture filled in, then opens it a second time: nothing of the
// first visit may be carried over, neither the path, the shown picture nor the texts.
void TestSell::formOpensEmptyAgain()
{
    AppWindow window;
    QVERIFY(window.isActive());
    click(window.top<SplashScreen>()->sellButton());
    auto* sell = window.top<SellScreen>();
    QTest::keyClicks(sell->nameField()->lineEdit(), QStringLiteral("Botas"));
    const QString path = m_dir.filePath(QStringLiteral("botas.jpg"));
    QVERIFY(Fixtures::writeFile(path, Fixtures::encodedImage(QSize(64, 64), "JPG")));
    click(sell->pictureArea());
    m_picker->choose(path);
    window.back();

    click(window.top<SplashScreen>()->sellButton());
    auto* again = window.top<SellScreen>();
    QVERIFY(!again->pickedImage());
    QCOMPARE(again->pictureArea()->state(), PictureArea::State::Empty);
    QVERIFY(again->nameField()->text().isEmpty());
    QVERIFY(again->descriptionField()->text().isEmpty());
    QVERIFY(again->priceField()->text().isEmpty());
}

void TestSell::realDialogOffersOneImagesFilter()
{
    TARVELO_WARNINGS_EXPECTED();
    // Qt's own dialog sets its minimum size once shown, which the offscreen platform cannot
    // take; it says so.
    QTest::ignoreMessage(QtWarningMsg, "This plugin does not support propagateSizeHints()");
    // Replaces the fake picker with the desktop services, so that the tap below opens a real
    // QFileDialog. The fake plays no part in the rest of this test.
    Services::reset();
    Services::registerAll(Services::desktopFactories());
    QDir dir(m_dir.path());
    dir.mkdir(QStringLiteral("camara"));
    const QString folder = dir.filePath(QStringLiteral("camara"));
    const QString photo = folder + QStringLiteral("/IMG_0001.JPG");
    QVERIFY(Fixtures::writeFile(photo, Fixtures::encodedImage(QSize(320, 240), "JPG")));
    QVERIFY(Fixtures::writeFile(folder + QStringLiteral("/notas.txt"), "texto"));

    AppWindow window;
    QVERIFY(window.isActive());
    click(window.top<SplashScreen>()->sellButton());
    auto* sell = window.top<SellScreen>();
    click(sell->pictureArea());
    QFileDialog* dialog = nullptr;
    // The assignment sits inside the condition so that it is repeated until a modal file dialog
    // appears; the cast gives null for any other widget. The click has to return while the dialog
    // is still open, so the picker must not block in a nested loop.
    QTRY_VERIFY((dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())));
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(dialog->nameFilters().size(), 1);
    const QString filter = dialog->nameFilters().constFirst();
    QVERIFY(filter.startsWith(QLatin1String("Images (")));
    for (const char* extension :
         {"jpg", "jpeg", "png", "bmp", "webp", "gif", "tif", "tiff", "apng"}) {
        QString pattern = QStringLiteral("*.");
#ifdef Q_OS_WIN
        pattern += QLatin1String(extension); // file names are told apart without case
#else
        // Where case matters, each letter becomes a pair: "jpg" gives "*.[jJ][pP][gG]", which also
        // matches a camera's upper-case names.
        for (const QChar c : QString::fromLatin1(extension))
            pattern += QStringLiteral("[%1%2]").arg(c, c.toUpper());
#endif
        // The character after the pattern matters: the one for "tif" is also the beginning of the
        // one for "tiff", so without a closing space or bracket a filter that lacked "tif" would
        // still pass.
        QVERIFY2(filter.contains(pattern + QLatin1Char(' ')) ||
                     filter.contains(pattern + QLatin1Char(')')),
                 extension);
    }

    // The camera's upper-case file is offered; the text file is not.
    dialog->setDirectory(folder);
    auto* model = dialog->findChild<QFileSystemModel*>();
    QVERIFY(model);
    // Listed and enabled: the file a user can pick.
    const auto offered = [&](const QString& name) {
        const QModelIndex parent = model->index(folder);
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            if (index.data().toString() == name)
                return bool(model->flags(index) & Qt::ItemIsEnabled);
        }
        return false;
    };
    // QFileSystemModel reads folders in the background, so the photograph is waited for. Only
    // after that does the text file's absence mean something, since both lie in the same folder.
    QTRY_VERIFY(offered(QStringLiteral("IMG_0001.JPG")));
    QVERIFY(!offered(QStringLiteral("notas.txt")));
    // Takes what stands between the bracket and the first space: "Images (*.jpg *.png)" would give
    // "*.jpg". The checks below therefore need the first pattern to be one that fits a JPG name.
    const QString firstPattern =
        filter.mid(filter.indexOf(QLatin1Char('(')) + 1).split(QLatin1Char(' ')).constFirst();
#ifdef Q_OS_WIN
    const auto caseRule = QRegularExpression::CaseInsensitiveOption; // as Windows names files
#else
    const auto caseRule = QRegularExpression::NoPatternOption;
#endif
    const QRegularExpression glob(QRegularExpression::wildcardToRegularExpression(firstPattern),
                                  caseRule);
    QVERIFY(glob.match(QStringLiteral("IMG_0001.JPG")).hasMatch());
    QVERIFY(!glob.match(QStringLiteral("notas.txt")).hasMatch());

    // Typing the path and Enter, as a user would.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    name->setText(photo);
    QTest::keyClick(name, Qt::Key_Return);
    QTRY_COMPARE(sell->pickedImage(), photo);
    QTRY_COMPARE(sell->pictureArea()->state(), PictureArea::State::Shown);
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

// Qt's dialog with Qt's Spanish texts: its labels, buttons and the tips of its tool buttons.
// The filter keeps the app's own label.

void TestSell::realDialogSpeaksSpanish()
{
    TARVELO_WARNINGS_EXPECTED();
    // Must come before the dialog is shown. Qt Test also fails a test whose ignored message never
    // arrives.
    QTest::ignoreMessage(QtWarningMsg, "This plugin does not support propagateSizeHints()");
    Services::reset();
    Services::registerAll(Services::desktopFactories());
    AppWindow window;
    QVERIFY(window.isActive());
    click(window.top<SplashScreen>()->sellButton());
    click(window.top<SellScreen>()->pictureArea());
    QFileDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())));

    QStringList texts;
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        texts << label->text();
    for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        texts << button->text() << button->toolTip();
    texts.removeAll(QString());
    // Buttons mark their shortcut letter with an ampersand, and the comparisons below match whole
    // strings: "&Abrir" has to become "Abrir" to be found.
    for (QString& text : texts)
        text.remove(QLatin1Char('&'));
    for (const char* english :
         {"Look in:", "File name:", "Files of type:", "Open", "Cancel", "Back", "Forward",
          "Parent Directory", "Create New Folder", "List View", "Detail View"})
        QVERIFY2(!texts.contains(QLatin1String(english)), english);
    for (const char* spanish : {"Abrir", "Cancelar"})
        QVERIFY2(texts.contains(QLatin1String(spanish)), qPrintable(texts.join(u", ")));
    QVERIFY(dialog->nameFilters().constFirst().startsWith(QLatin1String("Images (")));
    // Closed without a choice, and waited for, so that no modal dialog is left to block input to
    // the next test's window.
    dialog->reject();
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

// How a bad picture comes to be where the seller chose it.

void TestSell::badPictures_data()
{
    QTest::addColumn<BadFile>("file");
    for (const BadFile& file : badFiles())
        QTest::newRow(qPrintable(file.name)) << file;
}

void TestSell::badPictures()
{
    QFETCH(BadFile, file);
    const QString path = file.make(m_dir.path());
    QVERIFY(!path.isEmpty());
    // Runs even when a check below returns early. Declared before the window, it is destroyed
    // after it, so the file is released only once the form is gone.
    const auto release = qScopeGuard([&] { file.release(path); });

    AppWindow window;
    QVERIFY(window.isActive());
    click(window.top<SplashScreen>()->sellButton());
    auto* sell = window.top<SellScreen>();
    click(sell->pictureArea());
    // Runs while the request is open and before the path is handed over, so a file can still
    // change between being made and being read.
    QVERIFY(file.afterChoice(path));
    // Measured once the window and the form are up, so their own memory is not counted. The limit
    // below is in kilobytes: 100 * 1024 is 100 MB of growth.
    const qint64 before = residentKb();
    const PictureArea::State expected =
        file.shown ? PictureArea::State::Shown : PictureArea::State::Broken;
    {
        // Root can read a file whatever its permission bits say, so the unreadable case gives root
        // up first. The wait for the state stays inside this block because the picture may be read
        // during it; the rights return at the closing brace.
        const WithoutRoot asNobody(file.setup == BadFile::Setup::Unreadable);
        QVERIFY2(asNobody.ok(), "cannot give up root");
        m_picker->choose(path);
        QTRY_COMPARE(sell->pictureArea()->state(), expected);
    }
    QCOMPARE(sell->pickedImage(), path); // the reference stays
    QVERIFY2(residentKb() - before < 100 * 1024, "reading the picture took too much memory");

    // The form still answers.
    QTest::keyClicks(sell->nameField()->lineEdit(), QStringLiteral("sigue"));
    QCOMPARE(sell->nameField()->text(), QStringLiteral("sigue"));
    // And a good picture can be chosen after a bad one.
    const QString good = m_dir.filePath(QStringLiteral("buena.jpg"));
    QVERIFY(Fixtures::writeFile(good, Fixtures::encodedImage(QSize(64, 64), "JPG")));
    click(sell->pictureArea());
    m_picker->choose(good);
    QTRY_COMPARE(sell->pictureArea()->state(), PictureArea::State::Shown);
}

void TestSell::dropAcceptsImagesOnly()
{
    AppWindow window;
    QVERIFY(window.isActive());
    click(window.top<SplashScreen>()->sellButton());
    auto* sell = window.top<SellScreen>();
    PictureArea* area = sell->pictureArea();
    // The upper-case ending checks that a drop, too, recognises an image whatever the case of its
    // name.
    const QString image = m_dir.filePath(QStringLiteral("soltada.PNG"));
    const QString text = m_dir.filePath(QStringLiteral("lista.txt"));
    QVERIFY(Fixtures::writeFile(image, Fixtures::encodedImage(QSize(120, 90), "PNG")));
    QVERIFY(Fixtures::writeFile(text, "uno, dos"));

    // Plays a drag as Qt delivers it: the drop follows only if the enter event was accepted. The
    // result is true when both were. The events hold just a pointer to the mime data, which
    // therefore has to outlive both calls.
    const auto drag = [&](const QString& path) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(area->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(area, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(area->rect().center()), Qt::CopyAction, &mime, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(area, &drop);
        return drop.isAccepted();
    };
    // The refused file goes first, while the area is still empty, so the state check after it can
    // show that nothing was taken.
    QVERIFY(!drag(text));
    QCOMPARE(area->state(), PictureArea::State::Empty);
    QVERIFY(drag(image));
    QCOMPARE(sell->pickedImage(), image);
    QTRY_COMPARE(area->state(), PictureArea::State::Shown);
}

QTEST_MAIN(TestSell)
#include "tst_sell.moc"
