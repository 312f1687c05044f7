#pragma once
// Reads fuzz input bytes as the values a target needs, and gives zeros once they run out.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzz {

class Input
{
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool empty() const { return m_pos >= m_size; }

    uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }

    template <typename T> T value()
    {
        T v{};
        const size_t n = std::min(sizeof(T), m_size - std::min(m_pos, m_size));
        std::memcpy(&v, m_data + m_pos, n);
        m_pos += n;
        return v;
    }

    /// A text of up to `max` UTF-16 code units, taken as UTF-8 or as raw code units (which may
    /// hold half of a surrogate pair), as the next byte chooses.
    QString text(size_t max = 64)
    {
        const bool raw = byte() & 1;
        const size_t length = std::min<size_t>(byte() % (max + 1), m_size - std::min(m_pos, m_size));
        const char* start = reinterpret_cast<const char*>(m_data + m_pos);
        if (raw) {
            const size_t units = length / 2;
            QString s(qsizetype(units), Qt::Uninitialized);
            std::memcpy(s.data(), start, units * 2);
            m_pos += units * 2;
            return s;
        }
        m_pos += length;
        return QString::fromUtf8(start, qsizetype(length));
    }

    /// The rest of the input as one text.
    QString rest()
    {
        const char* start = reinterpret_cast<const char*>(m_data + std::min(m_pos, m_size));
        const size_t length = m_size - std::min(m_pos, m_size);
        m_pos = m_size;
        return QString::fromUtf8(start, qsizetype(length));
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

/// Aborts with a message when a promise does not hold, so that libFuzzer keeps the input.
void require(bool holds, const char* promise, const QString& input);

} // namespace fuzz
