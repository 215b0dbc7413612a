#pragma once
// Base64 of RFC 4648 (standard alphabet, "=" padding, no line breaks), as plain functions over
// caller-owned buffers and as a wrapper on byte arrays. Images and data travel in the graphic
// archive in this form, so the decoder treats its input as untrusted: it never reads before
// or past the text, never leaves output bytes unwritten, and refuses bad arguments instead of
// stopping the program.
#include <QByteArray>

namespace quillray {

// Text length for n bytes: ceil(n / 3) * 4 (0 for n <= 0).
int ZQBase64EncodedLength(int length);

// Writes the Base64 text of length bytes into buf (no terminating zero) and answers its
// length. Answers -1 and writes nothing when src or buf is null, length is not positive or
// the buffer is smaller than ZQBase64EncodedLength(length).
int ZQEncodeBase64(const unsigned char* src, int length, char* buf, int bufLength);

// Buffer size for n characters of text: ceil(n / 4) * 3 (0 for n <= 0).
int ZQBase64DecodedLength(int length);

// Decodes the whole groups of four characters of src into buf and answers the decoded length:
// three bytes per group, less 2 when the last group's third character is "=", else less 1
// when its fourth is. A trailing partial group (a length that is not a multiple of four) is
// not decoded. A character outside the alphabet decodes as 0 (blanks and line breaks are not
// skipped); an "=" ends the group it appears in, and the bytes it leaves unwritten are 0.
// Answers -1 and writes nothing when src or buf is null, length is not positive or bufLength
// is below ZQBase64DecodedLength(length).
int ZQDecodeBase64(const char* src, int length, unsigned char* buf, int bufLength);

// The Base64 text of the bytes, as ASCII bytes; an empty array (no result) for empty data.
QByteArray Base64Representation(const QByteArray& data);

// The bytes of a Base64 text; an empty array (no result) for an empty text or one that
// decodes to no byte (shorter than one whole group).
QByteArray dataWithBase64Representation(const QByteArray& text);

} // namespace quillray
