#include "Platform/Registry.h"

#include <kvsystem/AtomicFile.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace pellinor {
namespace platform {

QString RegistryRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/pellinor/registry");
}

namespace {

// A part that cannot name a folder of its own: a file name cut at a NUL, or one a listing cannot
// walk back to, would make the key another key's folder.
bool isKeyPart(const QString& part)
{
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..") ||
        part.contains(QLatin1Char('/')))
        return false;
    for (const QChar c : part) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

// A key's file holds "[General]" and a "name=value" line per value: the INI form that QSettings
// reads and writes for text, so files of earlier builds read the same. It is read and written here,
// the whole file at once through the atomic writer: QSettings would save it through a file that a
// full disk can leave empty, and would answer later reads of a path it wrote from memory.
using Values = QList<QPair<QString, QString>>;

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A value name as a key of the file: letters, digits and "_-." stay, the rest as %XX or %UXXXX.
QByteArray escapedName(const QString& name)
{
    QByteArray out;
    for (const QChar c : name) {
        const ushort u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
            u == '-' || u == '.')
            out += char(u);
        else if (u <= 0xff)
            out += '%' + QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
        else
            out += "%U" + QByteArray::number(u, 16).rightJustified(4, '0').toUpper();
    }
    return out;
}

QString unescapedName(const QByteArray& raw)
{
    QString out;
    for (int i = 0; i < raw.size(); ++i) {
        if (raw.at(i) == '%' && i + 5 < raw.size() && raw.at(i + 1) == 'U') {
            bool ok = false;
            const ushort u = raw.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(u);
                i += 5;
                continue;
            }
        } else if (raw.at(i) == '%' && i + 2 < raw.size()) {
            bool ok = false;
            const ushort u = raw.mid(i + 1, 2).toUShort(&ok, 16);
            if (ok) {
                out += QChar(u);
                i += 2;
                continue;
            }
        }
        out += QLatin1Char(raw.at(i));
    }
    return out;
}

// Text as a value: controls, quotes, backslashes and all beyond ASCII escaped; quoted when it holds
// ';', ',' or '=' or starts or ends with a space; a leading '@' doubled.
QByteArray escapedValue(const QString& value)
{
    const QString text = value.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + value : value;
    QByteArray out;
    bool quote = false;
    bool escapeNextIfHex = false;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == ';' || u == ',' || u == '=')
            quote = true;
        if (escapeNextIfHex && u < 0x80 && isHexDigit(char(u))) {
            out += "\\x" + QByteArray::number(u, 16);
            continue;
        }
        escapeNextIfHex = false;
        switch (u) {
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\v':
            out += "\\v";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += char(u);
            break;
        default:
            if (u <= 0x1f || u >= 0x7f) {
                out += "\\x" + QByteArray::number(u, 16);
                escapeNextIfHex = true;
            } else {
                out += char(u);
            }
        }
    }
    if (quote || out.startsWith(' ') || out.endsWith(' '))
        out = '"' + out + '"';
    return out;
}

QString unescapedValue(const QByteArray& raw)
{
    QString out;
    const QByteArray text = raw.trimmed();
    for (int i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '"')
            continue; // quotes only keep what they hold together
        if (c != '\\' || i + 1 >= text.size()) {
            out += QLatin1Char(c);
            continue;
        }
        const char e = text.at(++i);
        switch (e) {
        case 'a':
            out += QLatin1Char('\a');
            break;
        case 'b':
            out += QLatin1Char('\b');
            break;
        case 'f':
            out += QLatin1Char('\f');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'v':
            out += QLatin1Char('\v');
            break;
        case 'x': {
            uint u = 0;
            while (i + 1 < text.size() && isHexDigit(text.at(i + 1)))
                u = u * 16 + uint(QByteArray(1, text.at(++i)).toUInt(nullptr, 16));
            out += QChar(ushort(u));
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                uint u = uint(e - '0');
                while (i + 1 < text.size() && text.at(i + 1) >= '0' && text.at(i + 1) <= '7')
                    u = u * 8 + uint(text.at(++i) - '0');
                out += QChar(ushort(u));
            } else {
                out += QLatin1Char(e);
            }
        }
    }
    return out.startsWith(QLatin1String("@@")) ? out.mid(1) : out;
}

// The values of a key's file in file order ("Section/name" outside [General]); empty when missing.
Values readValues(const QString& path)
{
    Values values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    QString section;
    for (QByteArray line : file.readAll().split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            section = unescapedName(line.mid(1, line.size() - 2).trimmed());
            if (section.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
                section.clear();
            continue;
        }
        const int equals = line.indexOf('=');
        if (equals <= 0)
            continue;
        const QString name = unescapedName(line.left(equals).trimmed());
        values.append({section.isEmpty() ? name : section + QLatin1Char('/') + name,
                       unescapedValue(line.mid(equals + 1))});
    }
    return values;
}

QByteArray iniText(const Values& values)
{
    QByteArray text = "[General]\n";
    for (const auto& value : values)
        text += escapedName(value.first) + '=' + escapedValue(value.second) + '\n';
    return text;
}

} // namespace

RegistryKey::RegistryKey(const QString& windowsPath)
{
    const QStringList parts = windowsPath.split(QLatin1Char('\\'), Qt::KeepEmptyParts);
    for (const QString& part : parts) {
        if (!isKeyPart(part))
            return;
    }
    m_folder = RegistryRoot() + QLatin1Char('/') + parts.join(QLatin1Char('/'));
    m_file = m_folder + QStringLiteral(".ini");
    m_valid = true;
}

QStringList RegistryKey::allKeys() const
{
    QStringList keys;
    if (!m_valid)
        return keys;
    for (const auto& value : readValues(m_file))
        keys += value.first;
    QDirIterator it(m_folder, {QStringLiteral("*.ini")}, QDir::Files, QDirIterator::Subdirectories);
    const QDir folder(m_folder);
    while (it.hasNext()) {
        const QString file = it.next();
        QString prefix = folder.relativeFilePath(file);
        prefix.chop(4);
        for (const auto& value : readValues(file))
            keys += prefix + QLatin1Char('/') + value.first;
    }
    return keys;
}

QVariant RegistryKey::value(const QString& name) const
{
    if (!m_valid)
        return QVariant();
    for (const auto& value : readValues(m_file)) {
        if (value.first == name)
            return value.second;
    }
    return QVariant();
}

bool RegistryKey::setValue(const QString& name, const QString& value)
{
    if (!m_valid || name.isEmpty())
        return false;
    // Values of sections other than [General] are not this key's to write.
    if (name.contains(QLatin1Char('/')) || !QDir().mkpath(QFileInfo(m_file).absolutePath()))
        return false;
    Values values = readValues(m_file);
    auto found =
        std::find_if(values.begin(), values.end(), [&name](const auto& v) { return v.first == name; });
    if (found != values.end())
        found->second = value;
    else
        values.append({name, value});
    Values general;
    Values sections;
    for (const auto& v : values)
        (v.first.contains(QLatin1Char('/')) ? sections : general).append(v);
    QByteArray text = iniText(general);
    QString section;
    for (const auto& v : sections) {
        const int slash = v.first.lastIndexOf(QLatin1Char('/'));
        if (v.first.left(slash) != section) {
            section = v.first.left(slash);
            text += '[' + escapedName(section) + "]\n";
        }
        text += escapedName(v.first.mid(slash + 1)) + '=' + escapedValue(v.second) + '\n';
    }
    QString failure;
    if (!kvsys::writeFileAtomically(m_file, text, &failure, kvsys::AtomicFile::WriteProtected::Replace)) {
        qWarning("Registry key not written: %s", qPrintable(failure));
        return false;
    }
    return true;
}

bool RegistryKey::clear()
{
    if (!m_valid)
        return false;
    bool ok = true;
    if (QFileInfo::exists(m_file))
        ok = QFile::remove(m_file);
    // A run killed while it wrote the key left its temporary beside the file.
    ok = kvsys::removeLeftoverTemporaries(m_file) && ok;
    if (QFileInfo(m_folder).isDir())
        ok = QDir(m_folder).removeRecursively() && ok;
    return ok;
}

} // namespace platform
} // namespace pellinor
