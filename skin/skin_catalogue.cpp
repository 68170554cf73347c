#include "skin/skin_catalogue.h"

#include "platform/paths.h"
#include "skin/tiled_image.h"
#include "skin/tiled_picture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QProcess>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <optional>
#include <system_error>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vela {
namespace {

using F = SkinFamily;

constexpr SkinFile kFiles[kSkinFileCount] = {
    {u"Main_Normal.bmp", F::Main, 0},
    {u"Main_Over.bmp", F::Main, 1},
    {u"Main_Down.bmp", F::Main, 2},
    {u"Main_Disable.bmp", F::Main, 3},
    {u"Mouse_Settings_Normal.bmp", F::MouseSettings, 0},
    {u"Mouse_Settings_Over.bmp", F::MouseSettings, 1},
    {u"Mouse_Settings_Down.bmp", F::MouseSettings, 2},
    {u"Mouse_Settings_Disable.bmp", F::MouseSettings, 3},
    {u"Sensor_Performance_Normal.bmp", F::Sensor, 0},
    {u"Sensor_Performance_Over.bmp", F::Sensor, 1},
    {u"Sensor_Performance_Down.bmp", F::Sensor, 2},
    {u"Sensor_Performance_Disabel.bmp", F::Sensor, 3},
    {u"Color_Settings_BK.png", F::ColorBackground, 0},
    {u"Color_Settings_Normal.bmp", F::ColorSettings, 0},
    {u"Color_Settings_Over.bmp", F::ColorSettings, 1},
    {u"Color_Settings_Down.bmp", F::ColorSettings, 2},
    {u"Color_Settings_Disable.bmp", F::ColorSettings, 3},
    {u"Macro_Settings_BK.bmp", F::MacroBackground, 0},
    {u"Macro_Settings_Normal.bmp", F::MacroSettings, 0},
    {u"Macro_Settings_Over.bmp", F::MacroSettings, 1},
    {u"Macro_Settings_Down.bmp", F::MacroSettings, 2},
    {u"Macro_Settings_Disable.bmp", F::MacroSettings, 3},
    {u"Support_Normal.bmp", F::Support, 0},
    {u"Support_Over.bmp", F::Support, 1},
    {u"Support_Down.bmp", F::Support, 2},
    {u"Support_Disable.bmp", F::Support, 3},
    {u"Color_slider.png", F::Single, 0},
    {u"Slider_Normal.png", F::Single, 0},
    {u"Slider_Disable.png", F::Single, 0},
    {u"Slider1_Over.png", F::Single, 0},
    {u"Slider2_Over.png", F::Single, 0},
    {u"Slider3_Over.png", F::Single, 0},
    {u"Slider4_Over.png", F::Single, 0},
    {u"Slider5_Over.png", F::Single, 0},
    {u"ColorPanel.bmp", F::Single, 0},
    {u"ColorPalete.png", F::Single, 0},
    {u"Vela.png", F::Single, 0},
    {u"Mouse_settings_vela.png", F::Single, 0},
    {u"ReName_Normal.bmp", F::Rename, 0},
    {u"ReName_Over.bmp", F::Rename, 1},
    {u"ReName_Down.bmp", F::Rename, 2},
    {u"ReName_Disable.bmp", F::Rename, 3},
    {u"Scroll_Normal.bmp", F::Scroll, 0},
    {u"Scroll_Over.bmp", F::Scroll, 1},
    {u"Scroll_Down.bmp", F::Scroll, 2},
    {u"LeftClickWarn_Normal.bmp", F::LeftClickWarn, 0},
    {u"LeftClickWarn_Over.bmp", F::LeftClickWarn, 1},
    {u"LeftClickWarn_Down.bmp", F::LeftClickWarn, 2},
    {u"DeleteMacro_Normal.bmp", F::DeleteMacro, 0},
    {u"DeleteMacro_Over.bmp", F::DeleteMacro, 1},
    {u"DeleteMacro_Down.bmp", F::DeleteMacro, 2},
    {u"SensorSQAT1_Normal.bmp", F::SensorSQAT1, 0},
    {u"SensorSQAT1_Over.bmp", F::SensorSQAT1, 1},
    {u"SensorSQAT1_Down.bmp", F::SensorSQAT1, 2},
    {u"SensorSQAT2_Normal.bmp", F::SensorSQAT2, 0},
    {u"SensorSQAT2_Over.bmp", F::SensorSQAT2, 1},
    {u"SensorSQAT2_Down.bmp", F::SensorSQAT2, 2},
    {u"SensorSQAT3_Normal.bmp", F::SensorSQAT3, 0},
    {u"SensorSQAT3_Over.bmp", F::SensorSQAT3, 1},
    {u"SensorSQAT3_Down.bmp", F::SensorSQAT3, 2},
    {u"ResetWarn_Normal.bmp", F::ResetWarn, 0},
    {u"ResetWarn_Over.bmp", F::ResetWarn, 1},
    {u"ResetWarn_Down.bmp", F::ResetWarn, 2},
    {u"UpdateWarn_Normal.bmp", F::UpdateWarn, 0},
    {u"UpdateWarn_Over.bmp", F::UpdateWarn, 1},
    {u"UpdateWarn_Down.bmp", F::UpdateWarn, 2},
    {u"AssignKey_Normal.bmp", F::AssignKey, 0},
    {u"AssignKey_Over.bmp", F::AssignKey, 1},
    {u"AssignKey_Down.bmp", F::AssignKey, 2},
    {u"AssignKey_Disable.bmp", F::AssignKey, 3},
};

SkinSource whole(SkinKind kind, QStringView name)
{
    return {kind, skinFileIndex(name)};
}

SkinSource cut(SkinFamily family, int state)
{
    int file = skinFileIndex(family, state);
    return file < 0 ? SkinSource{} : SkinSource{SkinKind::Cut, file};
}

// A pop-up kind k owns ids k (its shared Normal sheet) to k + n (cuts).
SkinSource popUp(int id, int first, int last, SkinFamily family, int state)
{
    if (id == first)
        return {SkinKind::Shared, skinFileIndex(family, 0)};
    if (id <= last)
        return cut(family, state);
    return {};
}

constexpr qint64 kMaxImageFile = 256 * 1024 * 1024;

quint16 le16(const uchar *p) { return qFromLittleEndian<quint16>(p); }
quint32 le32(const uchar *p) { return qFromLittleEndian<quint32>(p); }
qint32 les32(const uchar *p) { return qFromLittleEndian<qint32>(p); }

// Where the pixels of an uncompressed 24-bit BMP (the format of every sheet)
// lie. Anything else leaves width 0, and Qt's decoder handles it.
struct BmpLayout {
    int width = 0;
    int height = 0;
    bool topDown = false;
    qint64 offBits = 0;
    qint64 stride = 0;
    qint32 dpmX = 0;
    qint32 dpmY = 0;
    bool valid() const { return width > 0; }
};

// `header` holds at least the first 54 bytes of a file of `fileSize` bytes.
BmpLayout bmp24Layout(const uchar *p, qint64 available, qint64 fileSize)
{
    if (available < 54 || p[0] != 'B' || p[1] != 'M')
        return {};
    const quint32 offBits = le32(p + 10);
    const quint32 infoSize = le32(p + 14);
    const qint32 width = les32(p + 18);
    const qint32 rawHeight = les32(p + 22);
    if (infoSize < 40 || infoSize > 124 || le16(p + 26) != 1 || le16(p + 28) != 24 || le32(p + 30) != 0)
        return {};
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN || width > 32767)
        return {};
    const qint64 height = rawHeight < 0 ? -qint64(rawHeight) : rawHeight;
    const qint64 stride = (qint64(width) * 3 + 3) & ~qint64(3);
    if (height > 32767 || qint64(offBits) < 14 + qint64(infoSize) || qint64(offBits) + stride * height > fileSize)
        return {};
    return {width, int(height), rawHeight < 0, offBits, stride, les32(p + 38), les32(p + 42)};
}

// One row of BGR pixels into opaque RGB32: the same pixels Qt's BMP reader gives.
void convertRowPlain(const uchar *s, QRgb *d, int width)
{
    int x = 0;
    // Four pixels from three little-endian words: B G R bytes are already
    // the low three bytes of an RGB32 value.
    for (; x + 4 <= width; x += 4, s += 12) {
        quint32 a, b, c;
        memcpy(&a, s, 4);
        memcpy(&b, s + 4, 4);
        memcpy(&c, s + 8, 4);
        a = qFromLittleEndian(a);
        b = qFromLittleEndian(b);
        c = qFromLittleEndian(c);
        d[x] = 0xff000000u | (a & 0xffffffu);
        d[x + 1] = 0xff000000u | (a >> 24) | ((b & 0xffffu) << 8);
        d[x + 2] = 0xff000000u | (b >> 16) | ((c & 0xffu) << 16);
        d[x + 3] = 0xff000000u | (c >> 8);
    }
    for (; x < width; ++x, s += 3)
        d[x] = 0xff000000u | (uint(s[2]) << 16) | (uint(s[1]) << 8) | s[0];
}

#if defined(__x86_64__) || defined(__i386__)
// The same with one byte shuffle per four pixels: most of start-up's pixel
// work is this conversion (the window backgrounds alone are a million pixels).
__attribute__((target("ssse3"))) void convertRowSsse3(const uchar *s, QRgb *d, int width)
{
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(int(0xff000000u));
    int x = 0;
    // Each step reads 16 bytes for 12: it stops while two more pixels remain,
    // so it never reads past the row.
    for (; width - x >= 6; x += 4, s += 12) {
        const __m128i bgr = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + x), _mm_or_si128(_mm_shuffle_epi8(bgr, spread), opaque));
    }
    convertRowPlain(s, d + x, width - x);
}

void convertRow(const uchar *s, QRgb *d, int width)
{
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3)
        convertRowSsse3(s, d, width);
    else
        convertRowPlain(s, d, width);
}
#else
void convertRow(const uchar *s, QRgb *d, int width)
{
    convertRowPlain(s, d, width);
}
#endif

// The rectangle `r` of a 24-bit bitmap as RGB32, read straight from the file's
// rows (bottom-up unless the height was negative). Pixels outside the bitmap
// come out opaque black, as QImage::copy gives them.
QImage cutBmp24(const uchar *file, const BmpLayout &bmp, const QRect &r)
{
    QImage image(r.size(), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const QRect inside = r & QRect(0, 0, bmp.width, bmp.height);
    if (inside != r)
        image.fill(0xff000000u);
    const uchar *pixels = file + bmp.offBits;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const uchar *row = pixels + bmp.stride * (bmp.topDown ? y : bmp.height - 1 - y);
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y - r.top())) + (inside.left() - r.left());
        convertRow(row + qsizetype(inside.left()) * 3, out, inside.width());
    }
    image.setDotsPerMeterX(bmp.dpmX);
    image.setDotsPerMeterY(bmp.dpmY);
    return image;
}

QImage decodeBmp24(const QByteArray &data)
{
    const auto *p = reinterpret_cast<const uchar *>(data.constData());
    const BmpLayout bmp = bmp24Layout(p, data.size(), data.size());
    if (!bmp.valid())
        return {};
    return cutBmp24(p, bmp, QRect(0, 0, bmp.width, bmp.height));
}

// A whole regular file, mapped read-only with its pages entered up front:
// cheaper than copying it out and far cheaper than faulting it in page by
// page. Opened without blocking, so a FIFO or device in its place is refused
// instead of waited on.
class MappedFile {
public:
    explicit MappedFile(const QString &path)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return;
        map(fd, true);
        ::close(fd);
    }
    // Maps an open file without taking its descriptor; with populate false
    // the pages are read as they are touched (a cut reads only its rows).
    MappedFile(int fd, bool populate) { map(fd, populate); }
    ~MappedFile()
    {
        if (data_)
            ::munmap(const_cast<uchar *>(data_), size_t(size_));
    }
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    const uchar *data() const { return data_; }
    qint64 size() const { return size_; }
    // A view for Qt's decoder; valid while this object lives.
    QByteArray bytes() const { return QByteArray::fromRawData(reinterpret_cast<const char *>(data_), size_); }

private:
    // Sized now: a file cut short since it was opened is not read past its end.
    void map(int fd, bool populate)
    {
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || st.st_size > kMaxImageFile)
            return;
        void *p = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE | (populate ? MAP_POPULATE : 0), fd, 0);
        if (p == MAP_FAILED)
            return;
        data_ = static_cast<const uchar *>(p);
        size_ = st.st_size;
    }

    const uchar *data_ = nullptr;
    qint64 size_ = 0;
};

// Qt's BMP reader stops quietly at the end of a short file and hands back an
// image whose remaining rows were never written. A bitmap is only passed on to
// it when its header is whole and, for uncompressed data, every row is there.
bool bmpIsComplete(const QByteArray &data)
{
    const auto *p = reinterpret_cast<const uchar *>(data.constData());
    const qint64 size = data.size();
    if (size < 54)
        return false;
    const quint32 offBits = le32(p + 10);
    const quint32 infoSize = le32(p + 14);
    if (infoSize < 40 || size < 14 + qint64(infoSize))
        return false;
    const qint64 width = les32(p + 18);
    const qint64 height = std::abs(qint64(les32(p + 22)));
    const quint16 bits = le16(p + 28);
    const quint32 compression = le32(p + 30);
    if (width <= 0 || height == 0 || width > 32767 || height > 32767)
        return false;
    if (compression == 1 || compression == 2)
        return qint64(offBits) < size; // run-length data: Qt's decoder checks its own bounds
    const qint64 stride = ((width * bits + 31) / 32) * 4;
    return qint64(offBits) >= 14 + qint64(infoSize) && qint64(offBits) + stride * height <= size;
}

} // namespace

std::span<const SkinFile, kSkinFileCount> skinFiles()
{
    return std::span<const SkinFile, kSkinFileCount>(kFiles);
}

int skinFileIndex(SkinFamily family, int state)
{
    for (int i = 0; i < kSkinFileCount; ++i)
        if (kFiles[i].family == family && kFiles[i].state == state && family != F::Single)
            return i;
    return -1;
}

int skinFileIndex(QStringView name)
{
    for (int i = 0; i < kSkinFileCount; ++i)
        if (kFiles[i].name == name)
            return i;
    return -1;
}

SkinSource skinSource(int id, int state)
{
    if (id < 0 || id > 200 || id == 62)
        return {};
    if (id == 0)
        return whole(SkinKind::Copy, u"Main_Normal.bmp");
    if (id <= 21)
        return cut(F::Main, state);
    if (id == 22)
        return whole(SkinKind::Shared, u"Mouse_Settings_Normal.bmp");
    if (id == 23)
        return whole(SkinKind::Copy, u"Mouse_settings_vela.png");
    if (id <= 49)
        return cut(F::MouseSettings, state);
    if (id == 50)
        return whole(SkinKind::Shared, u"Sensor_Performance_Normal.bmp");
    if (id <= 81)
        return cut(F::Sensor, state);
    if (id == 87)
        return whole(SkinKind::Shared, u"Color_Settings_BK.png");
    if (id == 129)
        return whole(SkinKind::Copy, u"Vela.png");
    if (id == 130)
        return state == 0 ? cut(F::ColorBackground, 0) : SkinSource{};
    if (id <= 131)
        return cut(F::ColorSettings, state);
    if (id == 132)
        return whole(SkinKind::Copy, u"ColorPalete.png");
    if (id == 133)
        return whole(SkinKind::Shared, u"Macro_Settings_BK.bmp");
    if (id <= 141)
        return cut(F::MacroSettings, state);
    if (id == 142)
        return whole(SkinKind::Shared, u"Support_Normal.bmp");
    if (id <= 148)
        return cut(F::Support, state);
    if (id == 149)
        return whole(SkinKind::Copy, u"Color_slider.png");
    if (id == 150)
        return whole(SkinKind::Copy, u"Slider_Normal.png");
    if (id == 151)
        return whole(SkinKind::Copy, u"Slider_Disable.png");
    if (id <= 156)
        return {SkinKind::Copy, skinFileIndex(u"Slider1_Over.png") + (id - 152)};
    if (id == 157)
        return whole(SkinKind::Copy, u"Scroll_Normal.bmp");
    if (id <= 160) {
        // The arrows' and thumb's normal look lives in the Down file, their
        // pressed look in the Over file.
        if (state == 0)
            return cut(F::Scroll, 2);
        if (state == 1)
            return cut(F::Scroll, 1);
        return {};
    }
    if (id == 161)
        return whole(SkinKind::Copy, u"ColorPanel.bmp");
    if (id == 162)
        return whole(SkinKind::Shared, u"ReName_Normal.bmp");
    if (id <= 166)
        return cut(F::Rename, state);
    if (id <= 170)
        return popUp(id, 167, 170, F::LeftClickWarn, state);
    if (id <= 174)
        return popUp(id, 171, 174, F::DeleteMacro, state);
    if (id <= 178)
        return popUp(id, 175, 178, F::SensorSQAT1, state);
    if (id <= 184)
        return popUp(id, 179, 184, F::SensorSQAT2, state);
    if (id <= 187)
        return popUp(id, 185, 187, F::SensorSQAT3, state);
    if (id <= 191)
        return popUp(id, 188, 191, F::ResetWarn, state);
    if (id <= 195)
        return popUp(id, 192, 195, F::UpdateWarn, state);
    return popUp(id, 196, 200, F::AssignKey, state);
}

void defaultSkinFailureHandler(const QString &text, const QString &caption)
{
    qWarning("%s: %s", qUtf8Printable(caption), qUtf8Printable(text));
    if (auto *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

QString denseSkinName(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return QStringLiteral("2x/") + (dot < 0 ? name : name.left(dot)).toString() + QStringLiteral(".vsk");
}

QString skinFolder()
{
    return BesideOrInstalled(QStringLiteral("Vela_Pro_Skins"), InstalledFolder::Data);
}

// One catalogue file. Its descriptor stays open from load() on; its pixels
// are read on demand: a plain 24-bit bitmap through a mapping of the file,
// anything else decoded whole. Both are dropped by release().
struct SkinCatalogue::Entry {
    int fd = -1;
    bool broken = false;            // found undecodable: missing from then on
    std::optional<MappedFile> map;  // a plain 24-bit bitmap while mapped
    BmpLayout bmp;                  // where `map` keeps its pixels
    QImage whole;                   // the whole image while held

    ~Entry()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool held() const { return map || !whole.isNull(); }
    // Maps the file; a plain 24-bit bitmap stays mapped (true), anything
    // else is handed to `other` with the mapping, which is dropped after.
    template <typename Other>
    bool mapBmp24(Other &&other)
    {
        map.emplace(fd, false);
        if (map->data()) {
            bmp = bmp24Layout(map->data(), map->size(), map->size());
            if (bmp.valid())
                return true;
            other(map->bytes());
        }
        map.reset();
        return false;
    }
};

// The 2x file of a catalogue entry, looked for at its first use at scale 2
// and kept open from then on. Cuts decode the tiles under them; release()
// drops the mapping and any whole image.
struct SkinCatalogue::Dense {
    bool tried = false;
    bool broken = false; // not there or damaged: the 1x file serves
    int fd = -1;
    std::optional<MappedFile> map;
    std::optional<TiledImage> image;
    QImage whole;

    ~Dense()
    {
        if (fd >= 0)
            ::close(fd);
    }
    void drop()
    {
        image.reset();
        map.reset();
        whole = QImage();
    }
};

SkinCatalogue::SkinCatalogue(QString folder)
    : folder_(std::move(folder)), entries_(new Entry[kSkinFileCount])
{
}

SkinCatalogue::~SkinCatalogue()
{
    if (loader_.joinable())
        loader_.join();
}

void SkinCatalogue::load()
{
    if (loader_.joinable()) {
        loader_.join();
        scheduleRelease(); // what the loader decoded
        return;
    }
    if (loaded_.exchange(true))
        return;
    openFiles();
}

void SkinCatalogue::loadAhead(std::initializer_list<int> wholeSkinIds)
{
    if (loaded_.exchange(true))
        return;
    std::vector<int> files;
    // A scale Qt is told above 1 makes every screen dense: the 2x files will
    // serve, and decoding the 1x backgrounds now would be wasted.
    bool told = false;
    const bool dense = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&told) > 1.0 && told;
    for (int id : dense ? std::initializer_list<int>{} : wholeSkinIds) {
        const SkinSource source = skinSource(id, 0);
        if (source.kind == SkinKind::Copy || source.kind == SkinKind::Shared)
            files.push_back(source.file);
    }
    try {
        loader_ = std::thread([this, files] {
            openFiles();
            // Only this thread touches the entries until load() has joined it.
            for (int file : files)
                if (prepare(entries_[file]))
                    wholeOf(entries_[file]);
        });
    } catch (const std::system_error &) {
        openFiles(); // no thread to be had: loaded here, the images on demand
    }
}

void SkinCatalogue::openFiles()
{
    QString folder = folder_.isEmpty() ? skinFolder() : folder_;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    resolvedFolder_ = folder;
    for (int i = 0; i < kSkinFileCount; ++i) {
        const QByteArray path = QFile::encodeName(folder + kFiles[i].name.toString());
        // Without blocking, so a FIFO or device in a file's place is refused
        // instead of waited on.
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat st;
        if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd);
            continue;
        }
        entries_[i].fd = fd;
    }
}

bool SkinCatalogue::prepare(Entry &entry)
{
    if (entry.fd < 0 || entry.broken)
        return false;
    if (entry.held() || entry.mapBmp24([&](const QByteArray &bytes) { entry.whole = DecodeImage(bytes); }))
        return true;
    entry.broken = entry.whole.isNull();
    return !entry.broken;
}

QImage &SkinCatalogue::wholeOf(Entry &entry)
{
    if (entry.whole.isNull())
        entry.whole = cutBmp24(entry.map->data(), entry.bmp, QRect(0, 0, entry.bmp.width, entry.bmp.height));
    return entry.whole;
}

void SkinCatalogue::ensureLoaded()
{
    if (!isLoaded() || loader_.joinable())
        load();
}

SkinCatalogue::Entry *SkinCatalogue::ready(int index)
{
    ensureLoaded();
    Entry &entry = entries_[index];
    const bool held = entry.held();
    if (!prepare(entry))
        return nullptr;
    if (!held)
        scheduleRelease();
    return &entry;
}

void SkinCatalogue::scheduleRelease()
{
    // A window asks for many cuts of the same few files while it is built;
    // they are kept for it and let go once control is back in the event loop.
    if (releaseQueued_ || !QCoreApplication::instance())
        return;
    if (!releaser_)
        releaser_ = std::make_unique<QObject>();
    releaseQueued_ = true;
    QMetaObject::invokeMethod(releaser_.get(), [this] { release(); }, Qt::QueuedConnection);
}

void SkinCatalogue::release()
{
    releaseQueued_ = false;
    for (int i = 0; i < kSkinFileCount; ++i) {
        entries_[i].map.reset();
        entries_[i].whole = QImage();
        if (dense_)
            dense_[i].drop();
    }
}

int SkinCatalogue::scale()
{
    if (scale_ == 0 && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        scale_ = qGuiApp->devicePixelRatio() > 1.0 ? 2 : 1;
    return scale_ == 0 ? 1 : scale_;
}

void SkinCatalogue::setScale(int scale)
{
    scale_ = scale == 1 || scale == 2 ? scale : 0;
}

SkinCatalogue::Dense *SkinCatalogue::dense(int index)
{
    ensureLoaded();
    if (!dense_)
        dense_.reset(new Dense[kSkinFileCount]);
    Dense &d = dense_[index];
    if (!d.tried) {
        d.tried = true;
        const QByteArray path = QFile::encodeName(resolvedFolder_ + denseSkinName(kFiles[index].name));
        d.fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        d.broken = d.fd < 0;
    }
    if (d.broken)
        return nullptr;
    if (!d.image) {
        d.map.emplace(d.fd, false);
        if (d.map->data())
            d.image = TiledImage::open(d.map->data(), d.map->size());
        // Drawn for another ratio, it would not line up with the doubled rectangles.
        if (!d.image || d.image->ratio() != 2) {
            d.drop();
            d.broken = true;
            return nullptr;
        }
        scheduleRelease();
    }
    return &d;
}

QImage SkinCatalogue::image(int index)
{
    Entry *entry = index >= 0 && index < kSkinFileCount ? ready(index) : nullptr;
    return entry ? wholeOf(*entry) : QImage();
}

bool SkinCatalogue::available(int index)
{
    if (index < 0 || index >= kSkinFileCount)
        return false;
    ensureLoaded();
    Entry &entry = entries_[index];
    if (entry.fd < 0 || entry.broken)
        return false;
    if (entry.held())
        return true;
    // What the header promises, without decoding the pixels (a full-size PNG
    // takes milliseconds): a damaged body is found when it is read.
    bool decodable = false;
    if (entry.mapBmp24([&](QByteArray bytes) {
            if (bytes.startsWith("BM") && !bmpIsComplete(bytes))
                return;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            decodable = reader.canRead() && reader.size().isValid();
        })) {
        scheduleRelease();
        return true;
    }
    return decodable;
}

QImage SkinCatalogue::lookup(int id, int state, int left, int top, int right, int bottom)
{
    const SkinSource source = skinSource(id, state);
    if (source.kind != SkinKind::Invalid && scale() == 2) {
        if (Dense *d = dense(source.file)) {
            if (source.kind != SkinKind::Cut) {
                if (d->whole.isNull())
                    d->whole = d->image->decodeAll();
                if (!d->whole.isNull())
                    return d->whole; // implicitly shared, as the 1x whole images are
            } else {
                if (right <= left || bottom <= top)
                    return {};
                const QImage cut = d->image->cut(QRect(2 * left, 2 * top, 2 * (right - left), 2 * (bottom - top)));
                if (!cut.isNull())
                    return cut;
            }
            d->drop();
            d->broken = true;
        }
    }
    Entry *entry = source.kind == SkinKind::Invalid ? nullptr : ready(source.file);
    if (!entry) {
        fail();
        return {};
    }
    if (source.kind != SkinKind::Cut)
        return wholeOf(*entry); // implicitly shared: a copy costs nothing until written to
    if (right <= left || bottom <= top)
        return {};
    const QRect r(left, top, right - left, bottom - top);
    if (entry->map && entry->whole.isNull())
        return cutBmp24(entry->map->data(), entry->bmp, r);
    return entry->whole.copy(r);
}

ui::Picture SkinCatalogue::picture(int id)
{
    const SkinSource source = skinSource(id, 0);
    if ((source.kind == SkinKind::Copy || source.kind == SkinKind::Shared) && scale() == 2) {
        ensureLoaded();
        const MappedFile file(resolvedFolder_ + denseSkinName(kFiles[source.file].name));
        if (file.data()) {
            // Read, not mapped: the picture lives as long as its window, and a
            // file changed under a mapping could end the program.
            auto tiled = TiledPicture::make(QByteArray(reinterpret_cast<const char *>(file.data()), file.size()), 2,
                                            resolvedFolder_ + kFiles[source.file].name.toString());
            if (tiled)
                return ui::Picture(std::move(tiled));
        }
    }
    return ui::Picture(lookup(id, 0));
}

qsizetype SkinCatalogue::bytesHeld() const
{
    qsizetype bytes = 0;
    for (int i = 0; i < kSkinFileCount; ++i) {
        bytes += entries_[i].whole.sizeInBytes() + (entries_[i].map ? entries_[i].map->size() : 0);
        if (dense_) {
            bytes += dense_[i].whole.sizeInBytes() + (dense_[i].map ? dense_[i].map->size() : 0);
        }
    }
    return bytes;
}

void SkinCatalogue::setFailureHandler(SkinFailureHandler handler)
{
    failure_ = std::move(handler);
}

void SkinCatalogue::fail()
{
    const QString text = kSkinFailureText.toString();
    const QString caption = kProgramName.toString();
    if (failure_)
        failure_(text, caption);
    else
        defaultSkinFailureHandler(text, caption);
}

SkinCatalogue &skinCatalogue()
{
    // Deliberately leaked: controls may still hold lookups at exit.
    static auto *catalogue = new SkinCatalogue;
    return *catalogue;
}

void LoadSkins()
{
    skinCatalogue().load();
}

QImage SkinLookup(int id, int state, int left, int top, int right, int bottom)
{
    return skinCatalogue().lookup(id, state, left, top, right, bottom);
}

QImage DecodeImage(const QByteArray &data)
{
    if (data.isEmpty())
        return {};
    if (data.startsWith("BM")) {
        QImage image = decodeBmp24(data);
        if (image.isNull() && bmpIsComplete(data))
            image = QImage::fromData(data, "BMP");
        return image;
    }
    return QImage::fromData(data);
}

QImage LoadImage(const QString &path)
{
    const MappedFile file(path);
    return file.data() ? DecodeImage(file.bytes()) : QImage();
}

QImage LoadSkinPicture(const QString &name)
{
    const QString folder = skinFolder();
    if (skinCatalogue().scale() == 2) {
        const MappedFile file(folder + denseSkinName(name));
        if (file.data()) {
            QImage image = DecodeTiledImage(file.bytes());
            if (!image.isNull() && image.devicePixelRatio() == 2)
                return image;
        }
    }
    return LoadImage(folder + name);
}

void OpenLink(const QString &text)
{
    if (text.isEmpty() || text.startsWith(u'-'))
        return;
    QString program = qEnvironmentVariable("VELA_OPEN_COMMAND");
    if (program.isEmpty())
        program = QStringLiteral("xdg-open");
    // startDetached forks and returns once the program has been started; the
    // browser itself is never waited for.
    QProcess::startDetached(program, {text});
}

} // namespace vela
