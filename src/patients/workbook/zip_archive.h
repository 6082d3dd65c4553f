// A workbook's zip (".xlsx", ".ods") read with libzip: its parts together may not expand
// past kMaxUncompressedBytes, by the sizes they declare or by the bytes they give.
#pragma once
#include "patients/workbook/workbook_read.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>

#include <zip.h>

namespace patients::workbook {

class Archive {
public:
    explicit Archive(const QString& path)
    {
        int error = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
        if (!m_zip)
            incorrect();
        // The sizes the archive declares; the bytes read are counted as well, as they may lie.
        qint64 declared = 0;
        const zip_int64_t entries = zip_get_num_entries(m_zip, 0);
        for (zip_int64_t i = 0; i < entries; ++i) {
            zip_stat_t st;
            if (zip_stat_index(m_zip, zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
                declared += qint64(std::min<zip_uint64_t>(st.size, zip_uint64_t(kMaxUncompressedBytes) + 1));
            if (declared > kMaxUncompressedBytes) {
                zip_discard(m_zip);
                incorrect();
            }
        }
    }
    ~Archive() { zip_discard(m_zip); }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool has(const QString& name) const { return zip_name_locate(m_zip, name.toUtf8().constData(), 0) >= 0; }

    // The part's bytes; an empty array when it is missing.
    QByteArray read(const QString& name)
    {
        zip_stat_t st;
        zip_file_t* f = zip_fopen(m_zip, name.toUtf8().constData(), 0);
        if (!f)
            return {};
        const bool sized = zip_stat(m_zip, name.toUtf8().constData(), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE);
        QByteArray out;
        char buffer[65536];
        for (;;) {
            const zip_int64_t n = zip_fread(f, buffer, sizeof buffer);
            m_read += n;
            // A part that expands past the size it declares is a forgery.
            if (n < 0 || m_read > kMaxUncompressedBytes || (sized && zip_uint64_t(out.size() + n) > st.size)) {
                zip_fclose(f);
                incorrect();
            }
            if (n == 0)
                break;
            out.append(buffer, int(n));
        }
        zip_fclose(f);
        return out;
    }

private:
    zip_t* m_zip = nullptr;
    qint64 m_read = 0;
};

}  // namespace patients::workbook
