/*
 * Finds windows and controls by object name in any letter case, and sets their captions, tooltips,
 * stored properties and column titles from a language file. ApplyLanguage reads the file once into
 * a snapshot. It stores each value in texts_ under its lower-cased "section/key" slot, then
 * applies it through a Lookups object that finds each window and indexes its named objects once
 * per pass. ApplyTo replays the stored values for a window made later, so it depends on an earlier
 * ApplyLanguage. Searches never enter other top-level windows inside the one searched, but do
 * enter its menus.
 */
#include "language_loader.h"

#include "profile.h"
#include "program_messages.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>

namespace {

QString Slot(const QString& section, const QString& key)
{
    // Both parts are lower-cased so texts_ ignores letter case: Slot("frmMain", "N1") gives
    // "frmmain/n1".
    return section.toLower() + QLatin1Char('/') + key.toLower();
}

bool SameName(const QObject* object, const QString& name)
{
    return object->objectName().compare(name, Qt::CaseInsensitive) == 0;
}

// Another window inside the one searched: its controls are its own. Menus belong to
// the window that owns them.
bool IsOtherWindow(const QObject* object)
{
    const auto* widget = qobject_cast<const QWidget*>(object);
    // A menu is a popup window in Qt, so it is excepted here; otherwise a window's menu items
    // could not be found through it.
    return widget && widget->isWindow() && !qobject_cast<const QMenu*>(widget);
}

QObject* FindIn(const QObject* parent, const QString& name)
{
    // Direct children are checked first, so a direct child beats any deeper object of that name.
    // After that, each child's whole subtree is searched before the next child's.
    for (QObject* child : parent->children())
        if (!IsOtherWindow(child) && SameName(child, name)) return child;
    for (QObject* child : parent->children())
        if (!IsOtherWindow(child))
            if (QObject* found = FindIn(child, name)) return found;
    return nullptr;
}

// Adds the named objects inside `parent` in the order FindIn searches them: a level's
// objects before what is inside them, the first of a name kept.
void AddNamed(const QObject* parent, QHash<QString, QObject*>& index)
{
    for (QObject* child : parent->children())
        if (!IsOtherWindow(child) && !child->objectName().isEmpty()) {
            const QString name = child->objectName().toLower();
            // Keeping only the first object inserted makes Control return the same object as
            // FindIn when a name is used twice.
            if (!index.contains(name)) index.insert(name, child);
        }
    for (QObject* child : parent->children())
        if (!IsOtherWindow(child)) AddNamed(child, index);
}

// The tab widget whose page this is, or nullptr.
QTabWidget* TabWidgetOf(QWidget* page)
{
    // A QTabWidget keeps its pages in an inner QStackedWidget, so a page's parent is the stack and
    // the stack's parent is the tab widget.
    auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
    return stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
}

}  // namespace

// A pass sets hundreds of texts in a few windows: each window is found once, and each
// window's controls are listed by name once, instead of a search of the whole tree for
// every key. Nothing is made, renamed or removed while the texts are set.
class TLanguageLoader::Lookups {
public:
    explicit Lookups(const TLanguageLoader& loader) : loader_(loader) {}

    QWidget* Window(const QString& name)
    {
        const QString key = name.toLower();
        auto found = windows_.find(key);
        // A nullptr result is cached too, so a missing window is searched for only once per pass.
        if (found == windows_.end()) found = windows_.insert(key, loader_.FindWindow(name));
        return found.value();
    }

    QObject* Control(QWidget* window, const QString& name)
    {
        if (!window) return nullptr;
        auto found = controls_.find(window);
        // A window's index is built when that window is first used in the pass and is reused for
        // its later keys. It shows the tree as it was then.
        if (found == controls_.end()) {
            QHash<QString, QObject*> index;
            AddNamed(window, index);
            found = controls_.insert(window, index);
        }
        // An unknown name gives nullptr, which SetCaption and the casts in Apply pass over.
        return found.value().value(name.toLower());
    }

private:
    const TLanguageLoader& loader_;
    QHash<QString, QWidget*> windows_;
    QHash<const QWidget*, QHash<QString, QObject*>> controls_;
};

TLanguageLoader::TLanguageLoader(QWidget* root)
{
    if (root) roots_ << root;
}

void TLanguageLoader::AddWindow(QWidget* window)
{
    // A null or already registered window is ignored. QPointer lets a destroyed root become null,
    // and FindWindow skips it.
    if (window && !roots_.contains(window)) roots_ << window;
}

QWidget* TLanguageLoader::FindWindow(const QString& name) const
{
    // Registered roots are checked before any window they own, so a root wins over an owned window
    // of the same name.
    for (const QPointer<QWidget>& root : roots_)
        if (root && SameName(root, name)) return root;
    for (const QPointer<QWidget>& root : roots_) {
        if (!root) continue;
        // findChildren searches all descendants, so windows owned by owned windows are found too.
        for (QWidget* widget : root->findChildren<QWidget*>())
            if (widget->isWindow() && SameName(widget, name)) return widget;
    }
    return nullptr;
}

QObject* TLanguageLoader::FindControl(QWidget* window, const QString& name)
{
    return window ? FindIn(window, name) : nullptr;
}

void TLanguageLoader::SetCaption(QObject* target, const QString& text)
{
    // Order matters: a QMenu is also a QWidget but takes a title, so the specific types come
    // before the QWidget branch. A null target fails every cast and is left alone.
    if (auto* action = qobject_cast<QAction*>(target)) {
        action->setText(text);
    } else if (auto* menu = qobject_cast<QMenu*>(target)) {
        menu->setTitle(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(target)) {
        button->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(target)) {
        label->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(target)) {
        group->setTitle(text);
    } else if (auto* widget = qobject_cast<QWidget*>(target)) {
        // A tab page gets its tab's text; any other non-window widget is left unchanged.
        if (QTabWidget* tabs = TabWidgetOf(widget))
            tabs->setTabText(tabs->indexOf(widget), text);
        else if (widget->isWindow())
            widget->setWindowTitle(text);
    }
}

void TLanguageLoader::ApplyLanguage(const std::string& path)
{
    // Read once: the keys are hundreds, the file is one.
    const profile::Snapshot file(path);
    Lookups lookups(*this);
    for (const language_keys::Key& key : language_keys::Keys()) {
        // Each value is stored before it is applied, so ApplyTo and Text can return it later, even
        // for a window that does not exist yet.
        const QString value = QString::fromStdString(file.ReadString(key.section, key.key, ""));
        texts_.insert(Slot(QLatin1String(key.section), QLatin1String(key.key)), value);
        Apply(key, value, lookups);
    }
    for (const language_keys::AddedKey& added : language_keys::AddedKeys()) {
        // Added keys fall back to their English text when the file lacks them.
        const QString value = QString::fromStdString(file.ReadString(added.section, added.key, added.english));
        texts_.insert(Slot(QLatin1String(added.section), QLatin1String(added.key)), value);
        ApplyAdded(added, value, lookups);
    }
    program_messages::Load(file);
    // Set only after a whole pass; until then ApplyTo does nothing.
    applied_ = true;
}

void TLanguageLoader::ApplyTo(const QWidget* window)
{
    if (!applied_ || !window) return;
    Lookups lookups(*this);
    // Only keys whose section matches this window's name are replayed. Their target is found again
    // by name through Lookups, not taken from `window`, so the window must be reachable from a
    // registered root.
    for (const language_keys::Key& key : language_keys::Keys())
        if (SameName(window, QLatin1String(key.section)))
            Apply(key, texts_.value(Slot(QLatin1String(key.section), QLatin1String(key.key))), lookups);
    for (const language_keys::AddedKey& added : language_keys::AddedKeys())
        if (SameName(window, QLatin1String(added.section)))
            ApplyAdded(added, texts_.value(Slot(QLatin1String(added.section), QLatin1String(added.key))), lookups);
}

void TLanguageLoader::ApplyAdded(const language_keys::AddedKey& added, const QString& value, Lookups& lookups)
{
    QWidget* window = lookups.Window(QLatin1String(added.section));
    // When hintOf is null, the value is the caption of the control named by key; otherwise it is
    // the tooltip of the control named by hintOf. A missing window gives a null control, which is
    // skipped.
    if (!added.hintOf)
        SetCaption(lookups.Control(window, QLatin1String(added.key)), value);
    else if (auto* control = qobject_cast<QWidget*>(lookups.Control(window, QLatin1String(added.hintOf))))
        control->setToolTip(value);
}

void TLanguageLoader::Apply(const language_keys::Key& key, const QString& value, Lookups& lookups)
{
    using language_keys::Target;
    // Needs no window, so it is handled before the window lookup.
    if (key.target == Target::ApplicationTitle) {
        QGuiApplication::setApplicationDisplayName(value);
        return;
    }
    QWidget* window = lookups.Window(QLatin1String(key.section));
    // Keys of a window that does not exist yet are skipped here; ApplyTo can set them once it
    // does.
    if (!window) return;
    const QString name = QLatin1String(key.key);
    switch (key.target) {
    case Target::Caption:
        SetCaption(lookups.Control(window, name), value);
        break;
    case Target::WindowCaption:
        window->setWindowTitle(value);
        break;
    case Target::StoredText:
        // The value is kept as a property of the window, named after the control when one is
        // given, else after the key.
        window->setProperty(key.control ? key.control : key.key, value);
        break;
    case Target::StoredAndCaption:
        window->setProperty(key.key, value);
        SetCaption(lookups.Control(window, QLatin1String(key.control)), value);
        break;
    case Target::Separator:
        if (auto* item = qobject_cast<QAction*>(lookups.Control(window, name))) {
            // A value of exactly "-" turns the item into a separator with no text; any other value
            // makes it a normal item with that text.
            const bool line = value == QLatin1String("-");
            item->setSeparator(line);
            item->setText(line ? QString() : value);
        }
        break;
    case Target::ColumnTitle:
        if (auto* view = qobject_cast<QAbstractItemView*>(lookups.Control(window, QLatin1String(key.control))))
            if (view->model()) view->model()->setHeaderData(0, Qt::Horizontal, value, Qt::DisplayRole);
        break;
    // Already handled above; the case is listed so the switch covers every target.
    case Target::ApplicationTitle:
        break;
    }
}

QString TLanguageLoader::Text(const QString& section, const QString& key) const
{
    return texts_.value(Slot(section, key));
}
