#pragma once

#include <cstddef>
#include <istream>
#include <locale>
#include <sstream>
#include <streambuf>

namespace korvale::detail {

// Save texts, checkpoints and snapshots are written and read through these streams
// so that their numbers never depend on the process's global locale: both carry the
// classic locale with its number facet replaced by one of the two below.

// Writes integers and doubles with std::to_chars (no allocation, no locale lookup);
// anything unusual (flags, a field width, non-finite values, long double) goes to the
// classic facet. A float is widened to double by the stream first.
class WorldNumberWriter : public std::num_put<char> {
public:
    WorldNumberWriter() : std::num_put<char>(0) {}

protected:
    iter_type do_put(iter_type out, std::ios_base& io, char fill, bool value) const override;
    iter_type do_put(iter_type out, std::ios_base& io, char fill, long value) const override;
    iter_type do_put(iter_type out, std::ios_base& io, char fill, long long value) const override;
    iter_type do_put(iter_type out, std::ios_base& io, char fill, unsigned long value) const override;
    iter_type do_put(iter_type out, std::ios_base& io, char fill, unsigned long long value) const override;
    iter_type do_put(iter_type out, std::ios_base& io, char fill, double value) const override;
    iter_type do_put(iter_type out, std::ios_base& io, char fill, long double value) const override;
};

// An output string stream whose numbers are written by WorldNumberWriter. Starts with
// the defaults of any new stream; the save writer sets precision 17 for exact doubles.
class WorldTextOutput : public std::ostringstream {
public:
    WorldTextOutput();
};

// Exposes a caller's text, unchanged and not copied, as the get area of a stream.
// Read-only and not seekable; a character can be put back only inside the text.
class WorldTextBuffer : public std::streambuf {
public:
    WorldTextBuffer(const char* text, std::size_t length);

private:
    friend class WorldNumberReader;
};

// Parses numbers in place from the get area of a WorldTextBuffer: decimal only, no
// grouping, no words for booleans. A number the fast paths cannot take (text glued to
// a letter, an out-of-range or non-finite float) is handed to the classic facet, which
// reports it the standard way. Failure leaves integer and bool targets unchanged.
class WorldNumberReader : public std::num_get<char> {
public:
    WorldNumberReader() : std::num_get<char>(0) {}

protected:
    iter_type do_get(iter_type in, iter_type end, std::ios_base& io, std::ios_base::iostate& err,
                     bool& value) const override;
    iter_type do_get(iter_type in, iter_type end, std::ios_base& io, std::ios_base::iostate& err,
                     long& value) const override;
    iter_type do_get(iter_type in, iter_type end, std::ios_base& io, std::ios_base::iostate& err,
                     long long& value) const override;
    iter_type do_get(iter_type in, iter_type end, std::ios_base& io, std::ios_base::iostate& err,
                     unsigned short& value) const override;
    iter_type do_get(iter_type in, iter_type end, std::ios_base& io, std::ios_base::iostate& err,
                     unsigned int& value) const override;
    iter_type do_get(iter_type in, iter_type end, std::ios_base& io, std::ios_base::iostate& err,
                     unsigned long& value) const override;
    iter_type do_get(iter_type in, iter_type end, std::ios_base& io, std::ios_base::iostate& err,
                     unsigned long long& value) const override;
    iter_type do_get(iter_type in, iter_type end, std::ios_base& io, std::ios_base::iostate& err,
                     float& value) const override;
    iter_type do_get(iter_type in, iter_type end, std::ios_base& io, std::ios_base::iostate& err,
                     double& value) const override;
    iter_type do_get(iter_type in, iter_type end, std::ios_base& io, std::ios_base::iostate& err,
                     long double& value) const override;

private:
    // Both work on the stream's own WorldTextBuffer and hand any other stream to the
    // classic facet.
    template <class T>
    iter_type readInteger(iter_type in, iter_type end, std::ios_base& io, std::ios_base::iostate& err,
                          T& value, bool (*parse)(const char*, const char*, T&)) const;
    template <class T>
    iter_type readFloat(iter_type in, iter_type end, std::ios_base& io, std::ios_base::iostate& err,
                        T& value) const;
    // Moves the read position of the buffer forward.
    static void consume(WorldTextBuffer& buffer, std::size_t count);
};

// An input stream over text the caller keeps alive and unchanged for the stream's
// lifetime; numbers are read by WorldNumberReader.
class WorldTextInput : public std::istream {
public:
    WorldTextInput(const char* text, std::size_t length);

private:
    WorldTextBuffer buffer;
};

}  // namespace korvale::detail
