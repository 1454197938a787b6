#!/usr/bin/env bash
# Makes the camera pictures of this folder with exiftool (Debian libimage-exiftool-perl) and
# ImageMagick. The files are kept in the repository; this records how they were made.
# exiftool edits maker notes but does not create them, so the Canon picture starts with a bare
# Canon maker note (a camera settings record whose ISO code is "Auto") that exiftool then
# rewrites together with the rest of the EXIF block, setting the ISO code to "100".
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

convert -size 64x48 xc:'#3366cc' -quality 85 -strip "$tmp/base.jpg"

python3 - "$tmp/base.jpg" canon-makernote-iso.jpg <<'PY'
import struct, sys
def ifd(entries, offset):
    entries = sorted(entries)
    out = struct.pack('>H', len(entries))
    data = b''
    start = offset + 2 + 12 * len(entries) + 4
    for tag, kind, count, value in entries:
        out += struct.pack('>HHI', tag, kind, count)
        if len(value) <= 4:
            out += value + b'\0' * (4 - len(value))
        else:
            out += struct.pack('>I', start + len(data))
            data += value + b'\0' * (len(value) % 2)
    return out + struct.pack('>I', 0) + data
make = b'Canon\0'
settings = [0] * 40
settings[0], settings[16] = 80, 15
record = b''.join(struct.pack('>H', v) for v in settings)
note_size = len(ifd([(1, 3, 40, record)], 0))
ifd0_size = len(ifd([(0x010f, 2, len(make), make), (0x8769, 4, 1, b'\0' * 4)], 8))
exif_at = 8 + ifd0_size
note_at = exif_at + 2 + 12 + 4
note = ifd([(1, 3, 40, record)], note_at)
tiff = (b'MM\0\x2a' + struct.pack('>I', 8)
        + ifd([(0x010f, 2, len(make), make), (0x8769, 4, 1, struct.pack('>I', exif_at))], 8)
        + ifd([(0x927c, 7, note_size, note)], exif_at))
app1 = b'Exif\0\0' + tiff
jpeg = open(sys.argv[1], 'rb').read()
open(sys.argv[2], 'wb').write(jpeg[:2] + b'\xff\xe1' + struct.pack('>H', len(app1) + 2) + app1 + jpeg[2:])
PY
exiftool -q -overwrite_original -n -Model='Canon PowerShot S40' -Software='Firmware 1.10' \
    -ModifyDate='2005:03:14 12:30:05' -ExposureTime=0.004 -FNumber=2.8 -ExposureProgram=3 \
    -ExposureCompensation=-0.67 -MaxApertureValue=4 -EXIF:Flash=16 -FocalLength=21.3 \
    -EXIF:MeteringMode=5 canon-makernote-iso.jpg
exiftool -q -overwrite_original -CameraISO=100 canon-makernote-iso.jpg

cp "$tmp/base.jpg" long-exposure-little-endian.jpg
exiftool -q -overwrite_original -n -ExifByteOrder=II -Make='NIKON CORPORATION' -Model='NIKON D70' \
    -DateTimeOriginal='2006:07:08 21:45:00' -ExposureTime=2.5 -FNumber=8 -ExposureProgram=1 \
    -ExposureCompensation=0 -MaxApertureValue=3 -ISO=400 -EXIF:Flash=25 -FocalLength=50 \
    -EXIF:MeteringMode=2 long-exposure-little-endian.jpg

convert -size 40x30 xc:'#cc6633' -strip "$tmp/base.png"
cp "$tmp/base.png" png-exif-chunk.png
exiftool -q -overwrite_original -n -Make='OLYMPUS IMAGING CORP.' -Model='E-M10' -ExposureTime=0.0125 \
    -FNumber=5.6 -ISO=200 -EXIF:Flash=0 -EXIF:MeteringMode=3 png-exif-chunk.png

cp "$tmp/base.jpg" no-exif.jpg
