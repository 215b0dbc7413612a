#!/usr/bin/env python3
"""Writes the large pieces of outside content the budget test offers the program, at run time
(none of them is kept in the tree):

  outside_content.py pdf FILE MB        a 612 x 792 PDF page whose FlateDecode content stream
                                        unpacks to about MB megabytes of line drawing
  outside_content.py sound FILE BYTES   a WAV file of that size (sparse: a header, then a hole)
  outside_content.py pens FILE COUNT    a graphic archive (.zqg) of COUNT small pen strokes
  outside_content.py image-graphic FILE PDF
                                        the clipboard's graphic type: one image graphic whose
                                        archived image is the PDF file's data
  outside_content.py uri-list FILE PATH...
                                        a text/uri-list naming the files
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


def image_graphic(path, pdf_path):
    with open(pdf_path, "rb") as f:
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
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
