/*
 * Converts text between Windows-1252 and QString, and supplies translations for the texts of Qt's
 * dialogs. InstallDialogTranslations first takes out what an earlier call installed, then adds the
 * built-in German table for "de" and, when it can be loaded, Qt's own translation file. Both
 * translators belong to one function-local static, since Qt keeps only bare pointers to them. A
 * lookup reaches the German table only when Qt's file has no answer.
 */
#include "platform/QtBridge.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstring>
#include <memory>

#include "platform/Text1252.h"

namespace plat {

// The length is passed along with the pointer, so a zero character inside the text does not end
// the result early. fromUtf16 copies the units, so the local string may go away afterwards.
QString ToQString(std::string_view text1252) {
  std::u16string u16 = Cp1252ToUtf16(text1252);
  return QString::fromUtf16(u16.data(), static_cast<qsizetype>(u16.size()));
}

std::string FromQString(const QString& text) {
  // size() counts UTF-16 units, not characters: a character stored as a surrogate pair counts as
  // two, which is the length this constructor needs.
  std::u16string u16(reinterpret_cast<const char16_t*>(text.utf16()),
                     static_cast<std::size_t>(text.size()));
  return Utf16ToCp1252(u16);
}

namespace {

// One row of the table. A lookup must match context and source exactly, ampersands and line breaks
// included, so "New Folder" and "&New Folder" each need a row.
struct TDialogText {
  const char* context;
  const char* source;
  // A \x escape swallows every hex digit after it, so a literal is split where the next letter is
  // one of a to f: in "Zur\xC3\xBC" "ck" the c would otherwise become part of the escape.
  const char* german;  // UTF-8
};

// German texts of our own for what Qt's dialogs show: the colour dialog, the file dialog
// with its folder view, and the standard buttons of message boxes.
constexpr TDialogText kGermanDialogTexts[] = {
    {"QColorDialog", "Select Color", "Farbe w\xC3\xA4hlen"},
    {"QColorDialog", "&Basic colors", "&Grundfarben"},
    {"QColorDialog", "&Custom colors", "&Eigene Farben"},
    {"QColorDialog", "&Add to Custom Colors", "Zu eigenen Farben &hinzuf\xC3\xBCgen"},
    {"QColorDialog", "&Pick Screen Color", "Farbe vom &Bildschirm nehmen"},
    {"QColorDialog", "Cursor at %1, %2\nPress ESC to cancel", "Zeiger bei %1, %2\nAbbrechen mit Esc"},
    {"QColorDialog", "Hu&e:", "&Farbton:"},
    {"QColorDialog", "&Sat:", "&S\xC3\xA4ttigung:"},
    {"QColorDialog", "&Val:", "&Helligkeit:"},
    {"QColorDialog", "&Red:", "&Rot:"},
    {"QColorDialog", "&Green:", "Gr\xC3\xBC&n:"},
    {"QColorDialog", "Bl&ue:", "Bla&u:"},
    {"QColorDialog", "A&lpha channel:", "&Deckkraft:"},
    {"QColorDialog", "&HTML:", "&HTML:"},
    {"QFileDialog", "Look in:", "Suchen in:"},
    {"QFileDialog", "File &name:", "Datei&name:"},
    {"QFileDialog", "Files of type:", "Dateityp:"},
    {"QFileDialog", "&Save", "&Speichern"},
    {"QFileDialog", "&Open", "\xC3\x96&ffnen"},
    {"QFileDialog", "&Choose", "&W\xC3\xA4hlen"},
    {"QFileDialog", "All Files (*)", "Alle Dateien (*)"},
    // Shortcuts of the folder buttons, read back as key sequences: they stay as they are.
    {"QFileDialog", "Alt+Left", "Alt+Left"},
    {"QFileDialog", "Alt+Right", "Alt+Right"},
    {"QFileDialog", "Alt+Up", "Alt+Up"},
    {"QFileDialog", "Back", "Zur\xC3\xBC" "ck"},
    {"QFileDialog", "Go back", "Zur\xC3\xBC" "ck"},
    {"QFileDialog", "Forward", "Vorw\xC3\xA4rts"},
    {"QFileDialog", "Go forward", "Vorw\xC3\xA4rts"},
    {"QFileDialog", "Parent Directory", "\xC3\x9C" "bergeordneter Ordner"},
    {"QFileDialog", "Go to the parent directory", "Zum \xC3\xBC" "bergeordneten Ordner"},
    {"QFileDialog", "Create New Folder", "Neuen Ordner anlegen"},
    {"QFileDialog", "Create a New Folder", "Neuen Ordner anlegen"},
    {"QFileDialog", "New Folder", "Neuer Ordner"},
    {"QFileDialog", "&New Folder", "&Neuer Ordner"},
    {"QFileDialog", "List View", "Liste"},
    {"QFileDialog", "Change to list view mode", "Als Liste zeigen"},
    {"QFileDialog", "Detail View", "Details"},
    {"QFileDialog", "Change to detail view mode", "Mit Details zeigen"},
    {"QFileDialog", "Sidebar", "Seitenleiste"},
    {"QFileDialog", "List of places and bookmarks", "Orte und Lesezeichen"},
    {"QFileDialog", "Files", "Dateien"},
    {"QFileDialog", "Directory:", "Ordner:"},
    {"QFileDialog", "Directories", "Ordner"},
    {"QFileDialog", "Recent Places", "Zuletzt besucht"},
    {"QFileDialog", "&Rename", "&Umbenennen"},
    {"QFileDialog", "&Delete", "&L\xC3\xB6schen"},
    {"QFileDialog", "Show &hidden files", "&Versteckte Dateien zeigen"},
    {"QFileDialog", "Show ", "Zeigen "},
    {"QFileDialog", "%1 already exists.\nDo you want to replace it?", "%1 gibt es schon.\nSoll die Datei ersetzt werden?"},
    {"QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.",
     "%1\nDiese Datei gibt es nicht.\nBitte pr\xC3\xBC" "fen Sie den Dateinamen."},
    {"QFileDialog", "%1\nDirectory not found.\nPlease verify the correct directory name was given.",
     "%1\nDiesen Ordner gibt es nicht.\nBitte pr\xC3\xBC" "fen Sie den Ordnernamen."},
    {"QFileDialog", "Are you sure you want to delete '%1'?", "Soll \"%1\" wirklich gel\xC3\xB6scht werden?"},
    {"QFileDialog", "'%1' is write protected.\nDo you want to delete it anyway?",
     "\"%1\" ist schreibgesch\xC3\xBCtzt.\nSoll die Datei trotzdem gel\xC3\xB6scht werden?"},
    {"QFileDialog", "Could not delete directory.", "Der Ordner lie\xC3\x9F sich nicht l\xC3\xB6schen."},
    {"QFileSystemModel", "Name", "Name"},
    {"QFileSystemModel", "Size", "Gr\xC3\xB6\xC3\x9F" "e"},
    {"QFileSystemModel", "Type", "Typ"},
    {"QFileSystemModel", "Date Modified", "Ge\xC3\xA4ndert am"},
    {"QFileSystemModel", "Computer", "Computer"},
    {"QAbstractFileIconProvider", "Folder", "Ordner"},
    {"QAbstractFileIconProvider", "Drive", "Laufwerk"},
    {"QAbstractFileIconProvider", "File", "Datei"},
    {"QAbstractFileIconProvider", "%1 File", "%1-Datei"},
    {"QAbstractFileIconProvider", "Shortcut", "Verkn\xC3\xBCpfung"},
    {"QPlatformTheme", "OK", "OK"},
    {"QPlatformTheme", "Cancel", "Abbrechen"},
    {"QPlatformTheme", "&Yes", "&Ja"},
    {"QPlatformTheme", "&No", "&Nein"},
    {"QPlatformTheme", "Yes to &All", "Ja, &alle"},
    {"QPlatformTheme", "N&o to All", "N&ein, keine"},
    {"QPlatformTheme", "Save", "Speichern"},
    {"QPlatformTheme", "Save All", "Alle speichern"},
    {"QPlatformTheme", "Open", "\xC3\x96" "ffnen"},
    {"QPlatformTheme", "Close", "Schlie\xC3\x9F" "en"},
    {"QPlatformTheme", "&Close", "&Schlie\xC3\x9F" "en"},
    {"QPlatformTheme", "Apply", "\xC3\x9C" "bernehmen"},
    {"QPlatformTheme", "Reset", "Zur\xC3\xBC" "cksetzen"},
    {"QPlatformTheme", "Help", "Hilfe"},
    {"QPlatformTheme", "Discard", "Verwerfen"},
    {"QPlatformTheme", "Don't Save", "Nicht speichern"},
    {"QPlatformTheme", "Close without Saving", "Ohne Speichern schlie\xC3\x9F" "en"},
    {"QPlatformTheme", "Abort", "Abbrechen"},
    {"QPlatformTheme", "Retry", "Wiederholen"},
    {"QPlatformTheme", "Ignore", "Ignorieren"},
    {"QPlatformTheme", "Restore Defaults", "Voreinstellungen"},
};

// Our German table as a translator: asked after Qt's own file, so it fills its gaps.
class TOwnGermanTexts final : public QTranslator {
 public:
  // Walks the table from the top and returns the first row that fits; disambiguation and the
  // plural count play no part. The null string at the end makes Qt go on to the next translator
  // and at last to the source text. A row whose German equals its source, such as "Alt+Left",
  // still counts as an answer and ends the search.
  QString translate(const char* context, const char* source, const char* disambiguation, int n) const override {
    if (!context || !source) return {};
    for (const TDialogText& t : kGermanDialogTexts)
      if (std::strcmp(t.context, context) == 0 && std::strcmp(t.source, source) == 0) return QString::fromUtf8(t.german);
    return {};
  }
  // The base class calls itself empty while no translation file is loaded. This table lives in the
  // code, so it has to say otherwise, or installTranslator would report failure and send no
  // LanguageChange event.
  bool isEmpty() const override { return false; }
};

// Owns the installed translators; a null pointer means that one is not in use.
struct TInstalledTranslations {
  std::unique_ptr<QTranslator> own;
  std::unique_ptr<QTranslator> qt;
};

TInstalledTranslations& Installed() {
  static TInstalledTranslations installed;
  return installed;
}

}  // namespace

bool InstallDialogTranslations(const std::string& language, const QString& folder) {
  TInstalledTranslations& installed = Installed();
  for (auto* t : {&installed.own, &installed.qt})
    if (*t) {
      // Qt has to drop its pointer before reset() deletes the object behind it.
      QCoreApplication::removeTranslator(t->get());
      t->reset();
    }
  // The old translators are gone by now, so switching from "de" to "en" brings back Qt's English
  // source texts.
  if (!QCoreApplication::instance() || language.empty() || language == "en") return false;
  // The translator installed last is asked first: Qt's file, then our table.
  if (language == "de") {
    // The comparison with "de" is exact: a name like "de_AT" does not get this table.
    installed.own = std::make_unique<TOwnGermanTexts>();
    QCoreApplication::installTranslator(installed.own.get());
  }
  auto qt = std::make_unique<QTranslator>();
  const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
  // For "de" this looks for qtbase_de in the folder. On failure the local translator is deleted
  // without having been installed, but the German table stays in place, so false means only that
  // Qt's file is not in use.
  if (!qt->load(QStringLiteral("qtbase_") + QString::fromStdString(language), from)) return false;
  // Ownership moves to the static first, so the pointer handed to Qt stays valid after this
  // function returns.
  installed.qt = std::move(qt);
  QCoreApplication::installTranslator(installed.qt.get());
  return true;
}

}  // namespace plat
