/*
 * Converts a profile record to and from its binary file form: a four-byte signature, then every
 * field in a fixed order, written by writeRecord and read by readRecord through DataStream. The
 * two must list fields in the same order and widths, since nothing else marks where a field ends.
 * Loading checks the path and size, verifies the signature, then parses into a copy that replaces
 * the record only if the stream did not fail. Saving goes through WriteFileAtomically.
 */
#include "profile/profile_file.h"

#include "platform/paths.h"
#include "profile/data_stream.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace {

constexpr uint8_t kMagic[4] = {0x11, 0x64, 0x34, 0x01};

// The signature is written here but checked and skipped in deserialize, so readRecord starts at
// the name.
void writeRecord(DataStream &s, const ProfileRecord &r)
{
    s.putBytes(kMagic, 4);
    s.putString(r.name);
    s.putInt32(r.enabled);
    s.putInt16(static_cast<int16_t>(r.marker));
    s.putInt16(static_cast<int16_t>(r.pollingCode));
    s.putInt16(r.doubleClickSpeed);
    s.putInt16(r.scrollLines);
    s.putInt32(r.scrollByLines);
    s.putInt32(r.scrollByPage);
    s.putInt32(r.enhancePrecision);
    s.putInt32(r.dpiStageFlag);
    s.putInt32(r.reservedA);
    s.putUInt8(r.dpiStageCount);
    s.putUInt8(r.dpiStageCurrent);
    for (const DpiStage &st : r.dpiStage) {
        s.putInt16(st.x);
        s.putInt16(st.y);
    }
    s.putUInt8(r.pointerSpeed);
    s.putInt32(r.rippleOff);
    s.putInt32(r.angleSnapOff);
    s.putInt32(r.liftOffDistance);
    s.putInt16(r.surfaceQuality);
    // The four zone colours and the picker colour go through putNumberText rather than putInt32,
    // and brightnessLevel sits between zones 1 and 2; readRecord mirrors both.
    s.putNumberText(static_cast<int32_t>(r.zoneColour[0]));
    s.putNumberText(static_cast<int32_t>(r.zoneColour[1]));
    s.putInt32(r.brightnessLevel);
    s.putNumberText(static_cast<int32_t>(r.zoneColour[2]));
    s.putNumberText(static_cast<int32_t>(r.zoneColour[3]));
    s.putInt32(r.lightingMode);
    s.putInt32(r.lightingEffect);
    s.putInt32(r.reservedB);
    s.putInt32(r.reservedC);
    s.putUInt8(r.reservedD);
    s.putNumberText(static_cast<int32_t>(r.pickerColour));
    // Buttons and macros are written in array order with no count, so the array sizes are part of
    // the format.
    for (const ButtonAssignment &b : r.buttons) {
        s.putUInt8(b.buttonIndex);
        s.putUInt8(b.function);
        s.putInt16(b.param);
    }
    for (const ButtonMacro &m : r.buttonMacros) {
        s.putInt32(m.macroId);
        s.putString(m.name);
        // Each event takes 1 + 2 + 1 + 4 = 8 bytes, the size that readRecord's length check relies
        // on.
        s.putInt32(static_cast<int32_t>(m.events.size()));
        for (const CMacroEvent &e : m.events) {
            s.putUInt8(e.kind);
            s.putInt16(static_cast<int16_t>(e.code));
            s.putUInt8(e.upFlag);
            s.putInt32(e.delay);
        }
    }
}

// Reads into r; the caller discards r when the stream failed.
void readRecord(DataStream &s, ProfileRecord &r)
{
    r.name = s.getString();
    r.enabled = s.getInt32();
    // marker and pollingCode are stored as signed 16-bit values and cast back to unsigned, the
    // reverse of writeRecord's casts.
    r.marker = static_cast<uint16_t>(s.getInt16());
    r.pollingCode = static_cast<uint16_t>(s.getInt16());
    r.doubleClickSpeed = s.getInt16();
    r.scrollLines = s.getInt16();
    r.scrollByLines = s.getInt32();
    r.scrollByPage = s.getInt32();
    r.enhancePrecision = s.getInt32();
    r.dpiStageFlag = s.getInt32();
    r.reservedA = s.getInt32();
    r.dpiStageCount = s.getUInt8();
    r.dpiStageCurrent = s.getUInt8();
    for (DpiStage &st : r.dpiStage) {
        st.x = s.getInt16();
        st.y = s.getInt16();
    }
    r.pointerSpeed = s.getUInt8();
    r.rippleOff = s.getInt32();
    r.angleSnapOff = s.getInt32();
    r.liftOffDistance = s.getInt32();
    r.surfaceQuality = s.getInt16();
    r.zoneColour[0] = static_cast<uint32_t>(s.getNumberText());
    r.zoneColour[1] = static_cast<uint32_t>(s.getNumberText());
    r.brightnessLevel = s.getInt32();
    r.zoneColour[2] = static_cast<uint32_t>(s.getNumberText());
    r.zoneColour[3] = static_cast<uint32_t>(s.getNumberText());
    r.lightingMode = s.getInt32();
    r.lightingEffect = s.getInt32();
    r.reservedB = s.getInt32();
    r.reservedC = s.getInt32();
    r.reservedD = s.getUInt8();
    r.pickerColour = static_cast<uint32_t>(s.getNumberText());
    for (ButtonAssignment &b : r.buttons) {
        b.buttonIndex = s.getUInt8();
        b.function = s.getUInt8();
        b.param = s.getInt16();
    }
    for (ButtonMacro &m : r.buttonMacros) {
        // Events are cleared first, so a macro with no count or a failed stream ends up empty
        // rather than keeping the copied record's events.
        m.events.clear();
        m.macroId = s.getInt32();
        m.name = s.getString();
        const int32_t count = s.getInt32();
        if (s.failed() || count <= 0)
            continue;
        // Each event is 8 bytes; a count beyond the data rejects the file
        // before anything is allocated for it.
        if (s.remaining() / 8 < static_cast<size_t>(count)) {
            s.markFailed();
            // Returning here leaves later macros as copied from the caller's record, but
            // deserialize discards the copy on failure.
            return;
        }
        m.events.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            CMacroEvent e;
            e.kind = s.getUInt8();
            e.code = static_cast<uint16_t>(s.getInt16());
            e.upFlag = s.getUInt8();
            e.delay = s.getInt32();
            m.events.push_back(e);
        }
    }
}

} // namespace

QByteArray SerializeProfile(const ProfileRecord &record)
{
    DataStream s(1024);
    writeRecord(s, record);
    return s.bytes();
}

namespace {

ProfileFileError deserialize(ProfileRecord &record, const QByteArray &bytes)
{
    // Fewer than four bytes or another signature gives NotAProfile, and a failed stream gives
    // Damaged. Bytes left after the last macro do not cause a failure.
    if (bytes.size() < 4 || std::memcmp(bytes.constData(), kMagic, 4) != 0)
        return ProfileFileError::NotAProfile;
    DataStream s(bytes.mid(4));
    // Load into a copy so a rejected file leaves the record exactly as it was.
    ProfileRecord loaded = record;
    readRecord(s, loaded);
    if (s.failed())
        return ProfileFileError::Damaged;
    record = std::move(loaded);
    return ProfileFileError::None;
}

} // namespace

bool DeserializeProfile(ProfileRecord &record, const QByteArray &bytes)
{
    return deserialize(record, bytes) == ProfileFileError::None;
}

bool SaveProfile(const ProfileRecord &record, const QString &path)
{
    return vela::WriteFileAtomically(path, SerializeProfile(record));
}

ProfileFileError LoadProfileFile(ProfileRecord &record, const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return ProfileFileError::Missing;
    // Only regular files: opening a FIFO would wait for a writer, and a
    // device would never end.
    if (!info.isFile())
        return ProfileFileError::NotAFile;
    // The stated size is checked first; the read is then capped one byte past the limit to catch a
    // file that grew in between.
    if (info.size() > kMaxProfileFileSize)
        return ProfileFileError::TooLarge;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ProfileFileError::Unreadable;
    const QByteArray bytes = file.read(kMaxProfileFileSize + 1);
    if (bytes.size() > kMaxProfileFileSize)
        return ProfileFileError::TooLarge;
    return deserialize(record, bytes);
}

// Collapses the error to success or failure; the record is left unchanged on any failure.
bool LoadProfile(ProfileRecord &record, const QString &path)
{
    return LoadProfileFile(record, path) == ProfileFileError::None;
}

QString ProfileFileErrorText(ProfileFileError error)
{
    switch (error) {
    case ProfileFileError::None:
        return {};
    case ProfileFileError::Missing:
        return QStringLiteral("the file does not exist");
    case ProfileFileError::NotAFile:
        return QStringLiteral("it is not a regular file");
    case ProfileFileError::Unreadable:
        return QStringLiteral("the file cannot be read");
    case ProfileFileError::TooLarge:
        return QStringLiteral("the file is far too large for a profile");
    case ProfileFileError::NotAProfile:
        return QStringLiteral("it is not a Vela PRO profile file");
    case ProfileFileError::Damaged:
        return QStringLiteral("the file is damaged: it ends before all of its settings");
    }
    // Reached only for a value outside the enumerators, giving empty text as for None.
    return {};
}
