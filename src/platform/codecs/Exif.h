#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

// The camera data a picture file carries in its EXIF block (JPEG APP1 segment or PNG eXIf
// chunk). Numbers that the file does not carry keep the "absent" values given here.
struct ExifInfo {
    bool present = false; // the file has an EXIF block we could read

    QString make;
    QString model;
    QString software;
    QString dateTime; // as stored, "2005:03:14 12:30:05"

    double exposureTime = 0; // seconds; 0 absent
    int exposureProgram = 0; // 0 absent
    double exposureBias = 0; // EV
    double fNumber = 0;      // 0 absent
    double maxAperture = -1; // APEX value; -1 absent
    int isoSpeed = 0;        // the first ISO speed rating; 0 absent
    int canonIsoCode = -1;   // value 16 of a Canon maker note's camera settings record; -1 absent
    int flash = -1;          // the flash field; -1 absent
    double focalLength = 0;  // millimetres; 0 absent
    int meteringMode = 0;    // 0 absent

    double xResolution = 0; // 0 absent
    double yResolution = 0;
    int resolutionUnit = 2; // 2 inch, 3 centimetre
};

// One row of the viewer's EXIF table.
struct ExifRow {
    QString label;
    QString value;
};

namespace Codecs {

// Reads the EXIF block of a JPEG or PNG file with libexif; an ExifInfo with present == false
// when the file has none or it cannot be read.
ExifInfo readExif(QByteArrayView fileBytes);

// The thirteen rows the viewer shows, labels and values as texts ("1/250 sec", "F 4", ...);
// every value is empty when the file carries no EXIF block.
QList<ExifRow> exifRows(const ExifInfo &info);

} // namespace Codecs
