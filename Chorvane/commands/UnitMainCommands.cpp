/*
 * Gives the main window its menu bar and binds the toolbar buttons the window has already created.
 * The constructor builds the control, options, view, skin, tools and help menus, and finds each
 * toolbar button by object name to add its icon, tooltip and handler. It also keeps the window's
 * fixed size equal to the client area plus the menu bar's height, and rechecks this whenever the
 * menu bar is resized. Every menu and button handler runs through run, which passes it to
 * RunHandler with the main window. The skin menu's check marks are recomputed from the skin the
 * engine shows each time the menu opens.
 */
#include "UnitMainCommands.h"

#include "UnitSkin.h"
#include "Unit_common.h"
#include "message_box.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QActionGroup>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

// Q_INIT_RESOURCE cannot be used inside a namespace, hence this file-level function. It registers
// the toolbar_icons resource so the :/commands/icons paths can be read.
static void InitToolbarIcons() { Q_INIT_RESOURCE(toolbar_icons); }

namespace {

// A toolbar picture at 32 pixels, and at 64 where a screen has more than one device pixel
// to a pixel. The reader is told the files are PNG: guessing would load every image
// plugin (and with them an SVG renderer) to ask each.
QIcon ToolbarPicture(QLatin1String name)
{
    QIcon icon;
    const bool sharp = qApp->devicePixelRatio() > 1.0;
    for (const char* suffix : {"", "@2x"}) {
        if (!sharp && *suffix) break;
        QImageReader reader(QStringLiteral(":/commands/icons/%1%2.png").arg(name, QLatin1String(suffix)), "png");
        reader.setAutoDetectImageFormat(false);
        const QImage picture = reader.read();
        if (!picture.isNull()) icon.addPixmap(QPixmap::fromImage(picture));
    }
    return icon;
}

}  // namespace

namespace {

// The number of skin menu items. markCurrentSkin indexes the group's actions with k - 1, which
// relies on the group holding exactly these items in this order.
constexpr int kSkinCount = 18;

}  // namespace

TMainCommands::TMainCommands(Windows windows, const TfrmCommon& common, TSkinChoice& skins)
    : QObject(windows.main), windows_(std::move(windows)), common_(common), skins_(skins)
{
    // The resource must be registered before bindToolBar reads the icons, and the menu bar must be
    // set on the window before keepClientArea measures it. The toolbar buttons must already exist,
    // since bindToolBar only searches for them.
    InitToolbarIcons();
    buildMenus();
    bindToolBar();
    menuBar_->installEventFilter(this);
    keepClientArea();
    // Space starts a take as soon as the window has the keyboard.
    if (windows_.singButton) windows_.singButton->setFocus();
}

QMenu* TMainCommands::addMenu(QWidget* parent, const char* name, const QString& caption)
{
    auto* menu = new QMenu(caption, parent);
    menu->setObjectName(QLatin1String(name));
    // A menu bar parent gets a top-level menu and a menu parent gets a submenu. Any other parent
    // leaves the menu owned but not attached.
    if (auto* bar = qobject_cast<QMenuBar*>(parent))
        bar->addMenu(menu);
    else if (auto* above = qobject_cast<QMenu*>(parent))
        above->addMenu(menu);
    return menu;
}

QAction* TMainCommands::addItem(QMenu* menu, const char* name, const QString& caption, std::function<void()> handler)
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(QLatin1String(name));
    // A null handler gives an inert item, as with the product entries. A given handler is moved
    // into the slot and runs through run on each trigger.
    if (handler) connect(item, &QAction::triggered, this, [this, handler = std::move(handler)] { run(handler); });
    return item;
}

void TMainCommands::buildMenus()
{
    menuBar_ = new QMenuBar(windows_.main);
    menuBar_->setObjectName(QStringLiteral("MainMenu"));

    QMenu* control = addMenu(menuBar_, "N1", tr("&Control"));
    // Exit closes the window, so it goes through closeEvent, which can refuse when the history
    // cannot be saved.
    QAction* exit = addItem(control, "N1_1", tr("E&xit"), [this] { windows_.main->close(); });
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* options = addMenu(menuBar_, "N2", tr("&Options"));
    addItem(options, "N2_1", tr("&Setting"), [this] { N2_1Click(); });
    addItem(options, "N2_2", QString::fromUtf8("录音调节(&R)"), [this] { N2_2Click(); });
    addItem(options, "N2_3", QString::fromUtf8("音量调节(&V)"), [this] { N2_3Click(); });

    QMenu* view = addMenu(menuBar_, "N_View", tr("&View"));
    addItem(view, "N_ViewVideo", tr("&Video"), [this] { N_ViewVideoClick(); });

    QMenu* skin = addMenu(menuBar_, "N_Skin", tr("S&kin"));
    skinItems_ = new QActionGroup(skin);
    // ExclusiveOptional allows no item to be checked, which is the state when the current skin
    // file matches none of the numbered paths.
    skinItems_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (int k = 1; k <= kSkinCount; ++k) {
        const QByteArray name = "N_Skin" + QByteArray::number(k);
        QAction* item = addItem(skin, name.constData(), QStringLiteral("Skin%1").arg(k), [this, k] { N_SkinClick(k); });
        item->setCheckable(true);
        skinItems_->addAction(item);
    }
    // The check marks are refreshed on every opening rather than on each choice, so they follow
    // whatever the engine shows at that moment.
    connect(skin, &QMenu::aboutToShow, this, &TMainCommands::markCurrentSkin);

    QMenu* tools = addMenu(menuBar_, "N_Tools", tr("&Tools"));
    QMenu* products = addMenu(tools, "N_OtherProducts", tr("&Other Products"));
    for (int k = 1; k <= 7; ++k) {
        const QByteArray name = "N_Product" + QByteArray::number(k);
        addItem(products, name.constData(), QStringLiteral("Product%1").arg(k), nullptr);
    }

    QMenu* help = addMenu(menuBar_, "N_Help", tr("&Help"));
    QAction* localHelp = addItem(help, "N_LocalHelp", tr("&Help"), [this] { common_.OpenHelpPage(); });
    localHelp->setShortcut(QKeySequence(Qt::Key_F1));
    addItem(help, "N_HomePage", tr("&Web Site"), [this] { common_.OpenHomePage(); });
    addItem(help, "N_Support", tr("&Support"), [this] { common_.OpenSupport(); });
    addItem(help, "N_FeedBack", tr("&Feedback"), [this] { common_.OpenContactPage(); });
    addItem(help, "N_Update", tr("&Update"), [this] { common_.OpenHomePage(); });

    windows_.main->setMenuBar(menuBar_);
}

void TMainCommands::bindToolBar()
{
    struct Button {
        const char* name;
        const char* icon;
        QString hint;  // the language file replaces it
        std::function<void()> handler;
    };
    const Button buttons[] = {
        {"ToolButton1", "songs", tr("Open the folder of your recordings"), [this] { common_.OpenRecordingsFolder(); }},
        {"ToolButton2", "search", tr("Find accompaniments on the web"), [this] { common_.OpenAccompanimentSite(); }},
        {"ToolButton3", "sing", tr("Start or stop singing and recording"),
         [this] {
             // Clicking the window's record button makes this toolbar button take the same
             // start-or-stop path as the sing button itself.
             if (windows_.singButton) windows_.singButton->click();
         }},
        {"ToolButton4", "help", tr("Open the online help"), [this] { common_.OpenHelpPage(); }},
        {"ToolButton5", "support", tr("Write to technical support"), [this] { common_.OpenSupport(); }},
        {"ToolButton6", "contact", tr("Contact us on our web site"), [this] { common_.OpenHomePage(); }},
        {"ToolButton7", "website", tr("Visit the official web site"), [this] { common_.OpenHomePage(); }},
        {"ToolButton8", "close", tr("Close Chorvane"), [this] { windows_.main->close(); }},
    };
    for (const Button& b : buttons) {
        auto* button = windows_.main->findChild<QToolButton*>(QLatin1String(b.name));
        // A button that is not found is skipped, keeping the caption it was given but no icon,
        // tooltip or handler.
        if (!button) continue;
        button->setIcon(ToolbarPicture(QLatin1String(b.icon)));
        button->setToolTip(b.hint);
        connect(button, &QToolButton::clicked, this, [this, handler = b.handler] { run(handler); });
    }
}

QAction* TMainCommands::Item(const QString& name) const
{
    // Both searches are recursive, so actions and menus inside submenus, such as the product
    // entries, are found too. The result is null when no action or menu has the name.
    if (auto* item = menuBar_->findChild<QAction*>(name)) return item;
    auto* menu = menuBar_->findChild<QMenu*>(name);
    return menu ? menu->menuAction() : nullptr;
}

void TMainCommands::run(const std::function<void()>& handler) const
{
    RunHandler(windows_.main, handler);
}

void TMainCommands::N2_1Click()
{
    // The settings window comes from a callback on each click. Nothing happens when the callback
    // is absent or returns null.
    QWidget* settings = windows_.settings ? windows_.settings() : nullptr;
    if (!settings) return;
    settings->show();
    settings->raise();
    settings->activateWindow();
}

void TMainCommands::N2_2Click()
{
    QWidget* sources = windows_.recordingSource ? windows_.recordingSource() : nullptr;
    if (!sources) return;
    sources->show();
    sources->raise();
    sources->activateWindow();
}

void TMainCommands::N2_3Click()
{
    source_choice::OpenSoundSettings(nullptr, source_choice::SoundPage::Output, launcher_);
}

void TMainCommands::N_ViewVideoClick()
{
    // Does nothing when there is no display or it is already visible. Otherwise the showDisplay
    // callback, when given, takes the place of a plain show.
    if (!windows_.display || windows_.display->isVisible()) return;
    if (windows_.showDisplay)
        windows_.showDisplay();
    else
        windows_.display->show();
}

void TMainCommands::N_SkinClick(int32_t number)
{
    skins_.ChooseSkin(number);
}

void TMainCommands::markCurrentSkin()
{
    // The skin the engine shows, not only the number saved: a config.ini that could not
    // be written still changed the skin for this run.
    const QString current = skins_.engine().SkinFile();
    for (QAction* item : skinItems_->actions()) item->setChecked(false);
    // The first k whose path equals the engine's skin file is checked. For example, a file equal
    // to SkinFilePath(3) checks the action at index 2. With no match, every item stays unchecked.
    for (int k = 1; k <= kSkinCount; ++k)
        if (current == QString::fromStdString(common_.SkinFilePath(k))) {
            skinItems_->actions().at(k - 1)->setChecked(true);
            break;
        }
}

void TMainCommands::keepClientArea()
{
    // Before the first layout the menu bar has no height of its own yet.
    const int menu = menuBar_->isVisible() ? menuBar_->height() : menuBar_->sizeHint().height();
    const QSize wanted = windows_.clientArea + QSize(0, menu);
    // The size is set only when the current limits differ, so a menu bar resize that keeps the
    // same height sets nothing.
    if (windows_.main->minimumSize() != wanted || windows_.main->maximumSize() != wanted)
        windows_.main->setFixedSize(wanted);
}

bool TMainCommands::eventFilter(QObject* watched, QEvent* event)
{
    // A skin may give the menu bar another height; the client area stays as it is.
    if (watched == menuBar_ && event->type() == QEvent::Resize) keepClientArea();
    // The resize is only observed; the base result is returned, so the menu bar still receives the
    // event.
    return QObject::eventFilter(watched, event);
}
