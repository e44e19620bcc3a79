// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "foundation/FileCopyClass.h"

#include "foundation/FileIdentity.h"
#include "foundation/VbNumbers.h"
#include "foundation/mdlFileSystem.h"
#include "platform/Clock.h"
#include "platform/OwnSaveFile.h"

#include <QCoreApplication>
#include <QFile>


bool IsSameFile(const QString& a, const QString& b)
{
    const std::optional<FileIdentity> fa = FileIdentity::atPath(a), fb = FileIdentity::atPath(b);
    return fa && fb && fa->sameFileAs(*fb);
}

void FileCopyClass::Copy(const QString& SourceFile, const QString& Destination, const NameOccupant* asked)
{
    const auto asAsked = [&] { return !asked || OccupantAt(Destination) == *asked; };
    m_successful = false;
    readSizes.clear();
    writeSizes.clear();
    const qint64 chunk = m_cacheSize > 0 ? m_cacheSize : 32000;
    if (!FileExists(SourceFile))
        return;
    // Replacing the source by itself would destroy it.
    if (IsSameFile(SourceFile, Destination) || !asAsked())
        return;
    const QDateTime start = platform::clock().now();
    QFile source(SourceFile);
    if (!source.open(QIODevice::ReadOnly))
        return;
    // A link at the destination that leads nowhere or to something that is not a file was asked
    // about as a file is: it is replaced itself. A link to a file is written through. A file the
    // user may not write is refused here, even where its folder would let it go.
    // Every return before the commit below removes what was written and leaves the destination
    // as it was.
    platform::OwnSaveFile destination(Destination);
    if (!destination.open())
        return;

    auto writeBlock = [&](const QByteArray& block) {
        writeSizes << block.size();
        return destination.write(block);
    };

    const qint64 length = source.size();
    if (length < chunk) {
        const QByteArray all = source.readAll();
        readSizes << all.size();
        if (all.size() != length || !writeBlock(all))
            return;
    } else {
        qint64 b = chunk;
        qint64 written = 0;
        QByteArray pending;
        while (source.pos() < length) {
            const QByteArray data = source.read(b);
            readSizes << data.size();
            if (data.size() != b)
                return;
            pending += data;
            if (pending.size() >= 2 * chunk) {
                if (!writeBlock(pending))
                    return;
                written += pending.size();
                pending.clear();
            }
            m_percent = static_cast<int16_t>(CLng(100.0 * static_cast<double>(written) / static_cast<double>(length)));
            QCoreApplication::processEvents();
            const qint64 left = length - source.pos();
            if (left < b)
                b = left;
        }
        if (!pending.isEmpty() && !writeBlock(pending))
            return;
    }
    source.close();
    if (!asAsked() || !destination.commit())
        return;
    m_successful = true;
    // The whole date and time, so a copy across midnight still takes a positive time.
    m_secondsTaken = CLng(start.msecsTo(platform::clock().now()) / 1000.0);
}
