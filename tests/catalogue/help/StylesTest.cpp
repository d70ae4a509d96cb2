// The 32 style sheets of the Options tab: each parses without a warning, dark styles are dark,
// light ones light, and each has its own accent.

#include "catalogue/tables/OptionsLists.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>
#include <set>

namespace {

// A name listed here is held to the dark limits in EachStyleParsesAndKeepsItsCharacter; a name
// from styleNames() that is not listed takes the light ones. A new dark style therefore has to be
// added here, spelled as styleNames() spells it.
const std::set<QString> kDarkStyles = {
    "Amakrits", "AquaGraphite", "CoralDark",      "Dark",  "EmeraldDark",
    "Blue",     "ModernDark",   "GoldenGraphite", "Jet",   "RubyGraphite",
    "Vapor",    "SlateGray",    "Purple",         "Green", "Stellar",
};

// Every warning Qt gives while a style sheet is parsed and applied.
QStringList* gWarnings = nullptr;

// Qt takes a plain function as message handler, with no room for an object, so the messages reach
// the collector through gWarnings. They are not passed on to the previous handler and stay out of
// the test output while a collector lives.
void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (gWarnings && type != QtDebugMsg && type != QtInfoMsg)
        gWarnings->append(message);
}

// Listens from construction to destruction, so it has to exist before the sheet is set. Keep one
// at a time: a second one takes over gWarnings, and its destructor leaves the pointer null for the
// first.
class WarningCollector {
public:
    WarningCollector()
    {
        // The list is in place before the handler, so the first message already has somewhere to
        // go; the destructor undoes the two in reverse.
        gWarnings = &warnings;
        previous_ = qInstallMessageHandler(collectWarnings);
    }
    ~WarningCollector()
    {
        qInstallMessageHandler(previous_);
        gWarnings = nullptr;
    }
    // Warnings about style sheets, leaving out unrelated ones of the display.
    QStringList styleWarnings() const
    {
        // The optional space matches both "stylesheet" and "style sheet". The words "parse" and
        // "property" count wherever they stand in a message, so a warning about something else
        // that uses them is kept too.
        static const QRegularExpression about(QStringLiteral("style ?sheet|parse|property"),
                                              QRegularExpression::CaseInsensitiveOption);
        return warnings.filter(about);
    }
    QStringList warnings;

private:
    QtMessageHandler previous_ = nullptr;
};

QString stylesDir()
{
    return qmtest::sourceDir() + QStringLiteral("/resources/styles");
}

QString styleText(const QString& name)
{
    // ASSERT_TRUE cannot be used in a function that returns a value, so a file that does not open
    // is reported and gives an empty text. Callers that need the text must check for that.
    QFile file(stylesDir() + QLatin1Char('/') + name + QStringLiteral(".Style"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(file.readAll());
}

// A window with every kind of control the program's windows use.
struct Sample {
    // Owns every widget built below, directly or through its children; the three pointers are only
    // borrowed and end with it.
    QMainWindow window;
    QLabel* probe = nullptr;       // empty and transparent: shows the window's background
    QListWidget* list = nullptr;   // first entry selected: shows the accent
    QPushButton* button = nullptr; // plain button: shows the button face

    Sample()
    {
        window.resize(720, 520);
        auto* bar = window.addToolBar(QStringLiteral("Tools"));
        bar->addAction(QStringLiteral("Open"));
        bar->addAction(QStringLiteral("Save"))->setCheckable(true);
        bar->addSeparator();
        bar->addAction(QStringLiteral("Help"));

        auto* tabs = new QTabWidget;
        tabs->setTabPosition(QTabWidget::South);
        window.setCentralWidget(tabs);
        auto* page = new QWidget;
        tabs->addTab(page, QStringLiteral("Select"));
        tabs->addTab(new QWidget, QStringLiteral("Organize"));
        tabs->addTab(new QWidget, QStringLiteral("Options"));

        // Both columns join the page's layout before they are filled, so each widget added to them
        // becomes a child of the page at once.
        auto* grid = new QHBoxLayout(page);
        auto* left = new QVBoxLayout;
        auto* right = new QVBoxLayout;
        grid->addLayout(left);
        grid->addLayout(right);

        probe = new QLabel;
        // The fixed size makes (12, 12), the point the style test reads, the centre of the label.
        probe->setFixedSize(24, 24);
        left->addWidget(probe);
        button = new QPushButton(QStringLiteral("Select"));
        left->addWidget(button);
        auto* toolButton = new QToolButton;
        toolButton->setText(QStringLiteral("Tool"));
        left->addWidget(toolButton);
        auto* combo = new QComboBox;
        combo->addItems({QStringLiteral("All Files"), QStringLiteral("Video Files")});
        left->addWidget(combo);
        left->addWidget(new QLineEdit(QStringLiteral("/home/user/Pictures")));
        auto* spin = new QSpinBox;
        spin->setRange(1, 60);
        left->addWidget(spin);
        auto* group = new QGroupBox(QStringLiteral(" Prompt for Save Dialog "));
        auto* groupLayout = new QVBoxLayout(group);
        auto* check = new QCheckBox(QStringLiteral("Encrypt Photo Albums"));
        check->setChecked(true);
        groupLayout->addWidget(check);
        // One checked and one unchecked radio button, as a sheet can draw the two states
        // differently.
        auto* radio = new QRadioButton(QStringLiteral("Backup All Quillmere Files"));
        radio->setChecked(true);
        groupLayout->addWidget(radio);
        groupLayout->addWidget(new QRadioButton(QStringLiteral("Restore All Quillmere Files")));
        left->addWidget(group);
        auto* progress = new QProgressBar;
        progress->setValue(40);
        left->addWidget(progress);
        left->addWidget(new QSlider(Qt::Horizontal));
        auto* disabled = new QPushButton(QStringLiteral("Disabled"));
        disabled->setEnabled(false);
        left->addWidget(disabled);

        list = new QListWidget;
        // Thirty entries are more than the list's share of the column can show, so a scroll bar is
        // styled and drawn as well.
        for (int i = 0; i < 30; ++i)
            list->addItem(QStringLiteral("Photo Album %1").arg(i + 1));
        list->setCurrentRow(0);
        right->addWidget(list);
        auto* tree = new QTreeWidget;
        tree->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size")});
        auto* top = new QTreeWidgetItem(tree, {QStringLiteral("Pictures"), QString()});
        new QTreeWidgetItem(top, {QStringLiteral("beach.jpg"), QStringLiteral("2 MB")});
        // Comes after the child is added, so that the child's row is open and gets painted.
        tree->expandAll();
        right->addWidget(tree);
        auto* table = new QTableWidget(3, 3);
        table->setHorizontalHeaderLabels(
            {QStringLiteral("Date"), QStringLiteral("From"), QStringLiteral("Subject")});
        right->addWidget(table);
        auto* text = new QTextEdit;
        text->setPlainText(QStringLiteral("A long message.\n").repeated(40));
        right->addWidget(text);

        window.statusBar()->addWidget(new QLabel(QStringLiteral("/home/user")));
    }

    // Draws the whole window rather than the widget alone, so a transparent widget shows what lies
    // behind it. The point is in the widget's own coordinates and is mapped to the window's; one
    // unit is taken as one image pixel, which holds at a device pixel ratio of 1. Each call draws
    // the window anew.
    QColor colourAt(QWidget* widget, QPoint point)
    {
        const QImage shot = window.grab().toImage();
        return shot.pixelColor(widget->mapTo(&window, point));
    }
};

// The weights add up to 1, so the result runs from 0 for black to 1 for white. Green counts most
// and blue least: pure blue gives only 0.07 and would pass as dark, while the grey #808080 gives
// 128 / 255, about 0.5.
double lightness(const QColor& c)
{
    return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
}

// Does nothing while the variable is unset or empty. The result of save() is not checked, so a
// picture that cannot be written fails no test.
void keepScreenshot(QWidget* window, const QString& name)
{
    const QString dir = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!dir.isEmpty() && QDir().mkpath(dir))
        window->grab().save(dir + QStringLiteral("/Style-") + name + QStringLiteral(".png"));
}

} // namespace

// Guards the other tests, which expect an empty list of warnings: if the filter stopped matching
// Qt's wording they would pass for any sheet, and this one would fail.
TEST(Styles, TheWarningCheckCatchesABrokenSheet)
{
    WarningCollector collector;
    qApp->setStyleSheet(QStringLiteral("QPushButton { color: red; ]]] {"));
    // Qt parses an application's sheet when it styles widgets, so a window is made and shown while
    // the collector listens.
    Sample sample;
    sample.window.show();
    QApplication::processEvents();
    // The application object is shared by the tests of the process, so the sheet is taken off
    // again.
    qApp->setStyleSheet(QString());
    EXPECT_FALSE(collector.styleWarnings().isEmpty());
}

TEST(Styles, EveryPictureASheetNamesIsShipped)
{
    // Group 1 is what stands between the prefix and the closing bracket: "url(styles:a/b.png)"
    // gives "a/b.png", a path below the styles folder.
    static const QRegularExpression url(QStringLiteral("url\\(styles:([^)]+)\\)"));
    for (const QString& name : catalogue::styleNames()) {
        auto it = url.globalMatch(styleText(name));
        int pictures = 0;
        while (it.hasNext()) {
            const QString relative = it.next().captured(1);
            // Loading the picture proves more than its existence, since a file that cannot be
            // decoded also gives a null image.
            EXPECT_FALSE(QImage(stylesDir() + QLatin1Char('/') + relative).isNull())
                << name.toStdString() << ": " << relative.toStdString();
            ++pictures;
        }
        // Counts references, not different files. A reference written without the "styles:" prefix
        // is not matched and shows up here as a count below four.
        EXPECT_EQ(pictures, 4) << name.toStdString();
    }
}

TEST(Styles, WithoutTheSearchPathAStyleStillAppliesQuietly)
{
    // An empty list removes the prefix for the whole process, so the sheet's picture addresses
    // lead nowhere. The test below sets the prefix itself and does not depend on the order in
    // which the tests run.
    QDir::setSearchPaths(QStringLiteral("styles"), {});
    WarningCollector collector;
    qApp->setStyleSheet(styleText("Dark"));
    Sample sample;
    sample.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sample.window));
    QApplication::processEvents();
    qApp->setStyleSheet(QString());
    EXPECT_EQ(collector.styleWarnings(), QStringList());
}

TEST(Styles, EachStyleParsesAndKeepsItsCharacter)
{
    // The program registers its styles folder under this prefix before it applies a style.
    QDir::setSearchPaths(QStringLiteral("styles"), {stylesDir()});
    // Maps each accent to the first style that showed it, so a clash can name the earlier style.
    std::map<QRgb, QString> accents;
    for (const QString& name : catalogue::styleNames()) {
        SCOPED_TRACE(name.toStdString());
        const QString text = styleText(name);
        // An empty sheet would parse without a warning, so it has to stop the test here.
        ASSERT_FALSE(text.isEmpty());

        // A new collector and a new window for each style keep one style's warnings from counting
        // against the next.
        WarningCollector collector;
        qApp->setStyleSheet(text);
        Sample sample;
        sample.window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sample.window));
        QApplication::processEvents();
        EXPECT_EQ(collector.styleWarnings(), QStringList());

        const QColor background = sample.colourAt(sample.probe, {12, 12});
        const QColor face = sample.colourAt(sample.button, sample.button->rect().center());
        if (kDarkStyles.count(name)) {
            // For a grey, lightness is its level divided by 255: #3c3c3c gives 0.235 and passes as
            // a dark background, #404040 gives 0.251 and fails. Button faces may be a little
            // lighter, as they stand out from the window.
            EXPECT_LT(lightness(background), 0.25) << background.name().toStdString();
            EXPECT_LT(lightness(face), 0.35) << face.name().toStdString();
        } else {
            // The light limit leaves a wide gap above the dark one, so a medium grey background
            // fits neither: #c0c0c0 gives 0.753 and just passes, #808080 fails both ways.
            EXPECT_GT(lightness(background), 0.75) << background.name().toStdString();
            EXPECT_GT(lightness(face), 0.7) << face.name().toStdString();
        }

        // The rectangle is in the coordinates of the viewport, not of the list with its frame, so
        // the viewport is the widget handed to colourAt(). Three pixels inside the right edge lies
        // beyond the short caption, on the plain selection colour.
        const QRect first = sample.list->visualItemRect(sample.list->item(0));
        const QColor accent =
            sample.colourAt(sample.list->viewport(), {first.right() - 3, first.center().y()});
        EXPECT_NE(accent, background);
        // emplace() keeps an existing entry and reports false, which is the clash. The comparison
        // is exact: one step in one channel already makes a different accent.
        const auto [it, fresh] = accents.emplace(accent.rgb(), name);
        EXPECT_TRUE(fresh) << "same accent as " << it->second.toStdString();
        keepScreenshot(&sample.window, name);
    }
    qApp->setStyleSheet(QString());
}
