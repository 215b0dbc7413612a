#!/usr/bin/env python3
"""Writes the large pieces of outside content the budget test offers the program, at run time
(none of them is kept in the tree):

  outside_content.py pdf FILE MB        a 612 x 792 PDF page whose FlateDecode content stream
                                        unpacks to about MB megabytes of line drawing
  outside_content.py sound FILE BYTES   a WAV file of that size (sparse: a header, then a hole)
  outside_content.py pens FILE COUNT    a graphic archive (.zqg) of COUNT small pen strokes
  outside_content.py image-graphic FILE PICTURE
                                        the clipboard's graphic type: one image graphic whose
                                        archived image is the picture file's data (a PDF,
                                        a PNG, an MNG, a JPEG)
  outside_content.py uri-list FILE PATH...
                                        a text/uri-list naming the files
  outside_content.py uri-list-times FILE COUNT PATH
                                        a text/uri-list naming the file COUNT times
  outside_content.py png-text FILE CHUNKS
                                        a 1 x 1 PNG with CHUNKS compressed text chunks before
                                        its picture data, each unpacking to 7 MB (within the PNG reader's own bound)
  outside_content.py png-large FILE SIDE
                                        a grey PNG of SIDE x SIDE pixels (packs to little)
  outside_content.py mng-magn FILE FACTOR
                                        a small MNG whose MAGN chunk magnifies its one object
                                        FACTOR times each way
  outside_content.py mng-objects FILE COUNT [SIDE]
                                        an MNG of COUNT hidden stored objects of SIDE x SIDE
                                        pixels (160 when not given)
  outside_content.py jpeg-cmyk FILE SIDE
                                        a flat four-channel (CMYK) JPEG of SIDE x SIDE pixels
  outside_content.py jpeg-scans FILE SIDE SCANS
                                        a flat grey progressive JPEG of SIDE x SIDE pixels in
                                        SCANS scans
  outside_content.py rtf-sizes FILE COUNT
                                        RTF of COUNT characters, each with a font size of its own
  outside_content.py rtf-groups FILE MB RTF of about MB megabytes of groups nested 200 deep
  outside_content.py text FILE MB       about MB megabytes of plain text
"""
import base64
import os
import struct
import sys
import urllib.parse
import zlib


def pdf(path, megabytes):
    # Lines across the page, in a short cycle that packs well; the renderer builds a path for each.
    rows = []
    size = 0
    i = 0
    target = int(megabytes * 1024 * 1024)
    while size < target:
        j = i % 128
        row = "%d %d m %d %d l S\n" % (j * 4, j * 6, 612 - j * 4, 792 - j * 6)
        rows.append(row)
        size += len(row)
        i += 1
    stream = zlib.compress("".join(rows).encode("ascii"), 9)
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
        b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(stream) + stream + b"\nendstream",
    ]
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path, "wb") as f:
        f.write(out)


def sound(path, total):
    # 16-bit stereo at 44.1 kHz; the data chunk fills the file.
    data = total - 44
    header = b"RIFF" + struct.pack("<I", min(total - 8, 0xFFFFFFFF)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 2, 44100, 44100 * 4, 4, 16)
    header += b"data" + struct.pack("<I", min(data, 0xFFFFFFFF))
    with open(path, "wb") as f:
        f.write(header)
        f.truncate(total)


PEN = ('<zqi_graphic class_id="pen_graphic" stroke_width="2.000000" movable="YES">'
       '<zqi_stroke_color class_id="color">{1.000000, 1.000000, 0.000000, 0.000000}</zqi_stroke_color>'
       '<zqi_frame class_id="string">{{%d, %d}, {8, 8}}</zqi_frame>'
       '<zqi_path class_id="path"> M 0.000000 0.000000 L 8.000000 8.000000</zqi_path>'
       '</zqi_graphic>\n')


def pens(path, count):
    with open(path, "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<zqi_graphic_doc platform="Mac OS X" archiver_version="1.0">\n'
                '<zqi_root class_id="group_graphic" movable="YES">'
                '<zqi_frame class_id="string">{{0, 0}, {1000, 1000}}</zqi_frame>'
                '<zqi_graphic-list class_id="array">\n')
        for i in range(count):
            f.write(PEN % (i % 1000, (i // 1000) % 1000))
        f.write('</zqi_graphic-list></zqi_root>\n</zqi_graphic_doc>\n')


def image_graphic(path, picture_path):
    with open(picture_path, "rb") as f:
        data = base64.b64encode(f.read()).decode("ascii")
    archive = ('<?xml version="1.0" encoding="UTF-8"?>\n'
               '<zqi_graphic_doc platform="Mac OS X" archiver_version="1.0">'
               '<zqi_graphic class_id="image_graphic" movable="YES">'
               '<zqi_frame class_id="string">{{0, 0}, {612, 792}}</zqi_frame>'
               '<zqi_image class_id="image">' + data + '</zqi_image>'
               '</zqi_graphic></zqi_graphic_doc>\n').encode("utf-8")
    plist = ('<?xml version="1.0" encoding="UTF-8"?>\n'
             '<plist version="1.0"><array><data>' + base64.b64encode(archive).decode("ascii")
             + '</data></array></plist>\n')
    with open(path, "w") as f:
        f.write(plist)


def uri_list(path, names):
    with open(path, "w") as f:
        for name in names:
            f.write("file://" + urllib.parse.quote(os.path.abspath(name)) + "\r\n")


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png_text(path, chunks):
    packed = zlib.compress(b"a" * (7 * 1024 * 1024), 9)
    out = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 0, 0, 0, 0))
    for _ in range(chunks):
        out += png_chunk(b"zTXt", b"Comment\0\0" + packed)
    out += png_chunk(b"IDAT", zlib.compress(b"\x00\x80")) + png_chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(out)


def png_large(path, side):
    packer = zlib.compressobj(9)
    row = b"\x00" + b"\x80" * side
    data = b"".join(packer.compress(row) for _ in range(side)) + packer.flush()
    out = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 0, 0, 0, 0))
    out += png_chunk(b"IDAT", data) + png_chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(out)


MNG_SIGNATURE = b"\x8aMNG\r\n\x1a\n"


def mng_header(width, height):
    # Frame size, ticks per second, layer, frame and time counts left open, no simplicity profile.
    return png_chunk(b"MHDR", struct.pack(">IIIIIII", width, height, 1, 0, 0, 0, 0))


def mng_object(object_id, width, height, hidden=0):
    # An object of its own id (DEFI), shown, holding a flat RGB picture.
    row = b"\x00" + b"\x40\x80\xc0" * width
    return (png_chunk(b"DEFI", struct.pack(">HBB", object_id, hidden, 1))
            + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + png_chunk(b"IDAT", zlib.compress(row * height, 9)) + png_chunk(b"IEND", b""))


def mng_magn(path, factor):
    out = MNG_SIGNATURE + mng_header(4, 4) + mng_object(1, 4, 4)
    # Objects 1 to 1, by pixel replication, factor each way (edges too).
    out += png_chunk(b"MAGN", struct.pack(">HHBHHHHHHB", 1, 1, 1, factor, factor, factor, factor, factor, factor, 1))
    out += png_chunk(b"SHOW", struct.pack(">HH", 1, 1)) + png_chunk(b"MEND", b"")
    with open(path, "wb") as f:
        f.write(out)


def mng_objects(path, count, side):
    out = bytearray(MNG_SIGNATURE + mng_header(side, side))
    for i in range(count):
        out += mng_object(1 + i % 65535, side, side, 1)
    out += png_chunk(b"MEND", b"")
    with open(path, "wb") as f:
        f.write(out)


class Bits:
    """Entropy-coded JPEG data: bits from the top, 0xFF stuffed, the last byte padded with ones."""

    def __init__(self):
        self.out = bytearray()
        self.value = 0
        self.count = 0

    def put(self, value, length):
        for i in range(length - 1, -1, -1):
            self.value = (self.value << 1) | ((value >> i) & 1)
            self.count += 1
            if self.count == 8:
                self.out.append(self.value)
                if self.value == 0xFF:
                    self.out.append(0)
                self.value = self.count = 0

    def zeros(self, count):
        # Many zero bits at once.
        while count and self.count:
            self.put(0, 1)
            count -= 1
        self.out += bytes(count // 8)
        self.put(0, count % 8)

    def finish(self):
        if self.count:
            self.put(0xFF >> self.count, 8 - self.count)
        return bytes(self.out)


def jpeg_segment(marker, body):
    return b"\xff" + bytes([marker]) + struct.pack(">H", len(body) + 2) + body


def one_code_table(kind, symbol):
    # One symbol of code length 1 (its code is the bit 0).
    return jpeg_segment(0xC4, bytes([kind]) + b"\x01" + bytes(15) + bytes([symbol]))


FLAT_QUANT = jpeg_segment(0xDB, b"\x00" + b"\x01" * 64)


def jpeg_cmyk(path, side):
    # Baseline, four components at one sample each; every block is "no change of DC, end of
    # block": two zero bits.
    blocks = ((side + 7) // 8) ** 2 * 4
    out = b"\xff\xd8" + jpeg_segment(0xEE, b"Adobe" + struct.pack(">HHHB", 100, 0, 0, 0)) + FLAT_QUANT
    out += jpeg_segment(0xC0, struct.pack(">BHHB", 8, side, side, 4) + b"".join(bytes([c, 0x11, 0]) for c in range(1, 5)))
    out += one_code_table(0x00, 0) + one_code_table(0x10, 0)
    out += jpeg_segment(0xDA, b"\x04" + b"".join(bytes([c, 0x00]) for c in range(1, 5)) + b"\x00\x3f\x00")
    bits = Bits()
    bits.zeros(blocks * 2)
    out += bits.finish() + b"\xff\xd9"
    with open(path, "wb") as f:
        f.write(out)


def jpeg_scans(path, side, scans):
    # Progressive, one component: a DC scan, then the same first AC band again and again, each
    # scan one run of empty blocks over the whole picture (EOB runs of at most 32767).
    blocks = ((side + 7) // 8) ** 2
    out = b"\xff\xd8" + FLAT_QUANT
    out += jpeg_segment(0xC2, struct.pack(">BHHB", 8, side, side, 1) + b"\x01\x11\x00")
    # The AC table holds the fifteen end-of-band runs, EOB0 to EOB14, in four bits each.
    out += one_code_table(0x00, 0)
    out += jpeg_segment(0xC4, b"\x10" + bytes([0, 0, 0, 15]) + bytes(12) + bytes(r << 4 for r in range(15)))
    out += jpeg_segment(0xDA, b"\x01\x01\x00\x00\x00\x00")
    bits = Bits()
    bits.zeros(blocks)
    out += bits.finish()
    left = blocks
    bits = Bits()
    while left:
        # EOBr covers 2^r blocks plus r bits more.
        r = min(14, left.bit_length() - 1)
        run = min(left, (1 << (r + 1)) - 1)
        bits.put(r, 4)
        bits.put(run - (1 << r), r)
        left -= run
    band = bits.finish()
    for _ in range(scans - 1):
        out += jpeg_segment(0xDA, b"\x01\x01\x00\x01\x3f\x00") + band
    out += b"\xff\xd9"
    with open(path, "wb") as f:
        f.write(out)


def rtf_sizes(path, count):
    with open(path, "w") as f:
        f.write("{\\rtf1\\ansi ")
        for i in range(count):
            f.write("\\fs%d a" % (2 + i % 200))
        f.write("}")


def rtf_groups(path, megabytes):
    unit = "{" * 200 + "a" + "}" * 200
    with open(path, "w") as f:
        f.write("{\\rtf1\\ansi ")
        for _ in range(int(megabytes * 1024 * 1024) // len(unit)):
            f.write(unit)
        f.write("}")


def text(path, megabytes):
    line = "Some words of a long plain text, line after line.\n"
    with open(path, "w") as f:
        for _ in range(int(megabytes * 1024 * 1024) // len(line)):
            f.write(line)


def main(argv):
    kind, path = argv[1], argv[2]
    if kind == "pdf":
        pdf(path, float(argv[3]))
    elif kind == "sound":
        sound(path, int(argv[3]))
    elif kind == "pens":
        pens(path, int(argv[3]))
    elif kind == "image-graphic":
        image_graphic(path, argv[3])
    elif kind == "uri-list":
        uri_list(path, argv[3:])
    elif kind == "uri-list-times":
        uri_list(path, [argv[4]] * int(argv[3]))
    elif kind == "png-text":
        png_text(path, int(argv[3]))
    elif kind == "png-large":
        png_large(path, int(argv[3]))
    elif kind == "mng-magn":
        mng_magn(path, int(argv[3]))
    elif kind == "mng-objects":
        mng_objects(path, int(argv[3]), int(argv[4]) if len(argv) > 4 else 160)
    elif kind == "jpeg-cmyk":
        jpeg_cmyk(path, int(argv[3]))
    elif kind == "jpeg-scans":
        jpeg_scans(path, int(argv[3]), int(argv[4]))
    elif kind == "rtf-sizes":
        rtf_sizes(path, int(argv[3]))
    elif kind == "rtf-groups":
        rtf_groups(path, float(argv[3]))
    elif kind == "text":
        text(path, float(argv[3]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
