#pragma once
// The skin catalogue: the images of the skin folder, read on demand and
// handed out by skin id and look state, plus the small start-up services that
// go with it (load one image file, open a web link).
//
// Images are QImage. Sheets and other BMP files decode to Format_RGB32; PNG
// files keep the format Qt's decoder gives them (ARGB32 for pictures with alpha,
// RGB32 or an indexed format otherwise). A null QImage means "none".
//
// The catalogue holds no pixels while the program idles: controls keep the
// images cut for them, and a lookup reads the file again.
//
// Every file also exists drawn at twice the density, in the folder "2x/"
// beside it (tiled_image.h). On a screen whose device pixel ratio is above 1
// the catalogue serves those: a cut of rectangle r is the 2x file's rectangle
// 2r, marked with device pixel ratio 2, so it paints at r's size in window
// coordinates. A missing or damaged 2x file falls back to the 1x one.
#include "ui/nex_picture.h"

#include <QImage>
#include <QString>
#include <QStringView>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <thread>

class QObject;

namespace vela {

// Which set of files a catalogue entry belongs to. Windows with four look
// sheets name the family of those sheets; the two separate page backgrounds
// and the single images have families of their own.
enum class SkinFamily : quint8 {
    Main,
    MouseSettings,
    Sensor,
    ColorBackground,
    ColorSettings,
    MacroBackground,
    MacroSettings,
    Support,
    Single,
    Rename,
    Scroll,
    LeftClickWarn,
    DeleteMacro,
    SensorSQAT1,
    SensorSQAT2,
    SensorSQAT3,
    ResetWarn,
    UpdateWarn,
    AssignKey,
};

// One catalogue entry: its file name inside the skin folder, its family and
// the look state it carries (0 normal, 1 hover, 2 pressed, 3 disabled; 0 for
// single images).
struct SkinFile {
    QStringView name;
    SkinFamily family;
    int state;
};

inline constexpr int kSkinFileCount = 70;

// The 70 files in load order. The sensor page's disabled sheet really is
// spelled "Disabel": the file name is part of the skin set's contract.
std::span<const SkinFile, kSkinFileCount> skinFiles();

// Index into skinFiles() of the file of this family and state, or -1.
int skinFileIndex(SkinFamily family, int state);
// Index into skinFiles() of the file with this name, or -1.
int skinFileIndex(QStringView name);

// How a skin id is served.
enum class SkinKind : quint8 {
    Invalid,
    Cut,    // a new image of the rectangle of the file
    Copy,   // the whole file (the rectangle is ignored)
    Shared, // the catalogue's own image (the rectangle is ignored)
};

struct SkinSource {
    SkinKind kind = SkinKind::Invalid;
    int file = -1; // index into skinFiles()
};

// Resolves a skin id and state by the id table. Copies and shared images
// ignore the state; cuts accept only the states their family has (id 130
// state 0 only, ids 158-160 states 0 and 1). Id 62, negative ids and ids above
// 200 are invalid.
SkinSource skinSource(int id, int state);

// Pictures the pages load by name from the skin folder, besides the catalogue:
// the sensor page's surface picture for quality band 0-10 ("0.bmp" ... "100.bmp")
// and frame 0-2 of the surface-analysis animation ("TQA2-1.bmp" ... "TQA2-3.bmp").
inline QString surfacePictureName(int band)
{
    return QString::number(10 * band) + QStringLiteral(".bmp");
}
inline QString analysisFrameName(int frame)
{
    return QStringLiteral("TQA2-%1.bmp").arg(frame + 1);
}
// The name of the 2x file of a skin file or picture, relative to the skin
// folder: "2x/" + the name with its extension replaced by ".vsk".
QString denseSkinName(QStringView name);
// The program's own icon (window, tray and desktop), a PNG in the skin folder.
inline constexpr QStringView kProgramIconName = u"vela-pro-software.png";

// The program's name, used as the caption of the skin failure message.
inline constexpr QStringView kProgramName = u"Vela PRO Software";
// The text shown when a skin lookup fails.
inline constexpr QStringView kSkinFailureText = u"ui load failed!";

// Called when a lookup fails (bad id or state, or missing image): shows
// `text` with `caption` and makes the quit request. Runs on the thread that
// made the lookup (the UI thread).
using SkinFailureHandler = std::function<void(const QString &text, const QString &caption)>;

// The default handler: logs the message and queues QCoreApplication::exit(0).
// It shows no box, so it never blocks; the program points the catalogue at its
// message-box layer instead.
void defaultSkinFailureHandler(const QString &text, const QString &caption);

// The skin folder with its trailing "/": programFolder() + "/Vela_Pro_Skins/",
// or, when that folder is missing, the installed one at
// installedFolder(InstalledFolder::Data) + "/Vela_Pro_Skins/".
QString skinFolder();

class SkinCatalogue {
public:
    // An empty folder means skinFolder(), resolved at load time.
    explicit SkinCatalogue(QString folder = {});
    ~SkinCatalogue();
    SkinCatalogue(const SkinCatalogue &) = delete;
    SkinCatalogue &operator=(const SkinCatalogue &) = delete;

    // Opens all 70 files of the folder and keeps them open, so the set read
    // later is the set found now. Sets the loaded flag first, so a lookup
    // during loading starts no second load. A missing file leaves its entry
    // empty; nothing is reported here. Loading happens once: later calls do
    // nothing.
    void load();
    bool isLoaded() const { return loaded_.load(); }
    // Loads on a thread of its own, and decodes meanwhile the whole images of
    // `wholeSkinIds` (the backgrounds the first window shows): for the time
    // the application object spends connecting to the display (not when
    // QT_SCALE_FACTOR is above 1: the 2x files serve then). The first use
    // of the catalogue, or load(), waits for it. Does nothing once loading
    // has begun.
    void loadAhead(std::initializer_list<int> wholeSkinIds);

    // Skin lookup: loads the skins if not yet loaded, then serves the id by the
    // id table. A cut is the rectangle from column left to right - 1 and row top
    // to bottom - 1 (pixels outside the image come out opaque black); an empty
    // rectangle gives a null image. On an invalid id or state, or a missing or
    // undecodable image, calls the failure handler and returns a null image.
    //
    // Plain 24-bit bitmaps (every sheet) are cut straight from the file's rows,
    // without decoding the rest of the sheet; other files are decoded whole.
    // What a window's many lookups share (the mapped files, whole decoded
    // images) is kept until release(), which the catalogue queues for the
    // next pass of the event loop, once the window is built.
    QImage lookup(int id, int state, int left = 0, int top = 0, int right = 0, int bottom = 0);
    // A whole image to paint as a window's background. At the 2x skins it is
    // painted from the file's tiles as it shows (nothing held decoded);
    // otherwise, or when the 2x file cannot serve, it is lookup(id, 0).
    ui::Picture picture(int id);

    // Entry `index` of skinFiles() decoded whole (implicitly shared); null
    // when missing or undecodable.
    QImage image(int index);
    // True when entry `index` can be read (the file was there at load and
    // is decodable); reports nothing.
    bool available(int index);
    // Bytes held now for lookups: decoded images and mapped files.
    qsizetype bytesHeld() const;

    // The density of the images handed out: 2 when the application's
    // highest screen device pixel ratio is above 1 (settled at the first
    // lookup that has an application object), else 1. setScale(1 or 2)
    // fixes it; setScale(0) goes back to following the screens.
    int scale();
    void setScale(int scale);

    // An empty handler restores the default.
    void setFailureHandler(SkinFailureHandler handler);

private:
    struct Entry;
    struct Dense;
    void openFiles();
    // The entry's 2x file ready to be cut, or null (not there, damaged).
    Dense *dense(int index);
    // Maps or decodes the entry; false when missing or undecodable.
    static bool prepare(Entry &entry);
    // The prepared entry's whole image, cut from the mapping once.
    static QImage &wholeOf(Entry &entry);
    void ensureLoaded();
    // The entry ready to be read (mapped or decoded), or null when missing or
    // undecodable.
    Entry *ready(int index);
    void scheduleRelease();
    // Drops the mapped files and decoded images; the files stay open, and
    // later lookups read them again.
    void release();
    void fail();

    QString folder_;
    std::atomic<bool> loaded_{false};
    std::thread loader_;
    std::unique_ptr<Entry[]> entries_;
    std::unique_ptr<Dense[]> dense_; // made at the first lookup at scale 2
    // Context of the queued release; gone with the catalogue, so is the call.
    std::unique_ptr<QObject> releaser_;
    bool releaseQueued_ = false;
    SkinFailureHandler failure_;
    int scale_ = 0; // 0: not settled yet
    QString resolvedFolder_;
};

// The process-wide catalogue (created on first use, never destroyed before the
// process ends). UI thread only.
SkinCatalogue &skinCatalogue();
// Shorthands on the process-wide catalogue.
void LoadSkins();
QImage SkinLookup(int id, int state, int left = 0, int top = 0, int right = 0, int bottom = 0);

// Decodes an image file; a null image when the file is missing, unreadable,
// larger than 256 MiB, not decodable by Qt, or a bitmap cut short (Qt would
// return it with rows it never filled). Uncompressed 24-bit BMP files take a
// direct path that gives the same pixels as Qt's decoder, only faster.
// Thread-safe.
QImage LoadImage(const QString &path);
// A picture of the skin folder by name (surface pictures, analysis frames,
// the program icon): its 2x file, marked with ratio 2, when the process-wide
// catalogue's scale is 2 and that file decodes, else the 1x file. UI thread.
QImage LoadSkinPicture(const QString &name);
// The same for a file already in memory. Never reads outside `data`.
QImage DecodeImage(const QByteArray &data);

// Asks the desktop to open a web address or file with `xdg-open` (or the
// program named by $VELA_OPEN_COMMAND), detached: returns at once, never waits
// for the browser and reports nothing. A text starting with "-" is refused so it
// cannot pass as an option.
void OpenLink(const QString &text);

} // namespace vela
