/*
 * Computes the PSNR as 10·log10(255²/MSE), with the mean squared error taken over red, green and
 * blue of every pixel and alpha ignored.
 */
#include "support/Psnr.h"

#include <cmath>
#include <limits>

namespace TestSupport {

double psnr(const Picture &a, const Picture &b)
{
    if (a.size() != b.size() || a.isEmpty())
        return 0.0;
    double sum = 0.0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb *pa = a.constRow(y);
        const QRgb *pb = b.constRow(y);
        for (int x = 0; x < a.width(); ++x) {
            const int dr = qRed(pa[x]) - qRed(pb[x]);
            const int dg = qGreen(pa[x]) - qGreen(pb[x]);
            const int db = qBlue(pa[x]) - qBlue(pb[x]);
            sum += dr * dr + dg * dg + db * db;
        }
    }
    // Example: a 1×1 picture off by 3 in one channel gives mse 3, so about 43.4 dB.
    const double mse = sum / (3.0 * a.width() * a.height());
    if (mse == 0.0)
        return std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(255.0 * 255.0 / mse);
}

} // namespace TestSupport
