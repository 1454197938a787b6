// The editor on the shared benchmark pictures: repainting a full-HD view of "tall" at several
// zooms, each editing command on "tall", and the memory 15 undo steps of it hold.
#include "BenchPictures.h"
#include "CopyYardstick.h"
#include "editor/EditorCommands.h"
#include "editor/ImageDocument.h"
#include "editor/ImageView.h"
#include "editor/TAdjustDialog.h"
#include "platform/imaging/ViewReduction.h"
#include "platform/picture/PictureMemory.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QSlider>

#include <malloc.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

// Repaints the whole 1920 × 1080 view. With `pan`, the view moves by a pixel each time, so no
// earlier reduction can be reused (what scrolling costs); without, the selection outline's
// repaint of an unchanged view.
void repaint(benchmark::State &state, double zoom, bool pan, bool withSelection)
{
    const Picture &tall = BenchPictures::tall();
    ImageDocument document;
    document.setPicture(tall);
    if (withSelection)
        document.setSelection(Selection::ellipse(QRect(200, 3000, 1200, 5000)));
    ImageView view;
    view.setDocument(&document);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(1920, 1080);
    view.setZoom(zoom);
    view.setViewOrigin(QPoint(0, int(4000 * zoom / 100)));
    QImage target(1920, 1080, QImage::Format_RGB32);
    view.viewport()->render(&target); // builds the reduction levels once
    int step = 0;
    for (auto _ : state) {
        if (pan)
            view.setViewOrigin(QPoint(0, int(4000 * zoom / 100) + (++step % 200)));
        view.viewport()->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}

void BM_Repaint(benchmark::State &state)
{
    repaint(state, double(state.range(0)), state.range(1) != 0, state.range(2) != 0);
}
BENCHMARK(BM_Repaint)
    ->ArgNames({"zoom", "pan", "selection"})
    ->Args({100, 1, 0})
    ->Args({33, 1, 0})
    ->Args({400, 1, 0})
    ->Args({2, 1, 0})
    ->Args({33, 0, 1})
    ->Args({100, 1, 1})
    ->Unit(benchmark::kMillisecond);

// The first repaint at 33 % after an edit: the half-size level of the new picture is built.
void BM_RepaintAfterEdit(benchmark::State &state)
{
    ImageDocument document;
    ImageView view;
    view.setDocument(&document);
    view.resize(1920, 1080);
    QImage target(1920, 1080, QImage::Format_RGB32);
    for (auto _ : state) {
        state.PauseTiming();
        document.setPicture(BenchPictures::tall());
        view.setZoom(33);
        state.ResumeTiming();
        view.viewport()->render(&target);
    }
}
BENCHMARK(BM_RepaintAfterEdit)->Unit(benchmark::kMillisecond);

// A plain copy of "tall" (153 MB): the yardstick for the commands below, which each touch every
// pixel at least once. On a busy machine it shows how much memory bandwidth is left.
void BM_CopyTallBaseline(benchmark::State &state)
{
    const QImage &image = BenchPictures::tall().image();
    for (auto _ : state)
        benchmark::DoNotOptimize(image.copy().constBits());
}
BENCHMARK(BM_CopyTallBaseline)->Unit(benchmark::kMillisecond);

// A new picture copied from "tall" each time, as every edit of a shared picture makes one: with
// the picture memory pool only the first may fault its pages in (first_ms), the rest run at the
// speed of a warm copy.
void BM_NewCopyTall(benchmark::State &state)
{
    const Picture &tall = BenchPictures::tall();
    PictureMemory::trim();
    CopyYardstick yardstick;
    double firstMs = -1;
    for (auto _ : state) {
        Picture copy = tall;
        const auto began = std::chrono::steady_clock::now();
        yardstick.start();
        copy.detach();
        yardstick.stop();
        if (firstMs < 0)
            firstMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
        benchmark::DoNotOptimize(copy.constRow(0));
    }
    state.counters["first_ms"] = firstMs;
    yardstick.report(state, tall);
}
BENCHMARK(BM_NewCopyTall)->Unit(benchmark::kMillisecond);

// The half-size level of "tall" alone, the bulk of the first reduced repaint after an edit.
void BM_HalveTall(benchmark::State &state)
{
    const QImage &image = BenchPictures::tall().image();
    for (auto _ : state)
        benchmark::DoNotOptimize(Imaging::halveImage(image).constBits());
}
BENCHMARK(BM_HalveTall)->Unit(benchmark::kMillisecond);

// One command on a fresh document holding "tall" (the undo point it saves is part of its cost).
// Beside each, x_copy: its time over a warm copy of "tall" in the same run.
void runCommand(benchmark::State &state, const std::function<void(ImageDocument &, EditorCommands &)> &prepare,
                const std::function<void(EditorCommands &)> &command)
{
    std::unique_ptr<ImageDocument> document;
    CopyYardstick yardstick;
    for (auto _ : state) {
        state.PauseTiming();
        document = std::make_unique<ImageDocument>();
        document->setPicture(BenchPictures::tall());
        EditorCommands commands(*document);
        if (prepare)
            prepare(*document, commands);
        state.ResumeTiming();
        yardstick.start();
        command(commands);
        yardstick.stop();
    }
    yardstick.report(state, BenchPictures::tall());
}

void selectEllipse(ImageDocument &d, EditorCommands &)
{
    d.setSelection(Selection::ellipse(QRect(100, 2000, 1700, 15000)));
}

void outlineOfACapture(ImageDocument &d)
{
    PictureShape shape;
    shape.outlineValid = true;
    shape.outline = QRegion(QRect(0, 0, 1920, 20000), QRegion::Ellipse);
    shape.frame = d.picture().rect();
    d.setShape(shape);
}

#define COMMAND_BENCH(name, prepare, call)                                                                         \
    void BM_##name(benchmark::State &state) { runCommand(state, prepare, [](EditorCommands &c) { call; }); }       \
    BENCHMARK(BM_##name)->Unit(benchmark::kMillisecond)

COMMAND_BENCH(CropEllipse, selectEllipse, c.crop());
COMMAND_BENCH(CopyWhole, nullptr, c.copy());
COMMAND_BENCH(CopyEllipse, selectEllipse, c.copy());
COMMAND_BENCH(CutEllipse, selectEllipse, c.cut());
COMMAND_BENCH(DeleteEllipse, selectEllipse, c.deleteSelection());
COMMAND_BENCH(SelectAllInvert, nullptr, (c.selectAll(), c.invertSelection()));
COMMAND_BENCH(RotateLeft, nullptr, c.rotateLeft());
COMMAND_BENCH(RotateRight, nullptr, c.rotateRight());
COMMAND_BENCH(FlipHorizontal, nullptr, c.flipHorizontal());
COMMAND_BENCH(FlipVertical, nullptr, c.flipVertical());
COMMAND_BENCH(Grayscale, nullptr, c.grayscale());
COMMAND_BENCH(GrayscaleEllipse, selectEllipse, c.grayscale());
COMMAND_BENCH(Sepia, nullptr, c.sepiaTone());
COMMAND_BENCH(Negative, nullptr, c.negative());
COMMAND_BENCH(PixelateEllipse, selectEllipse, c.redact(EditorCommands::Redaction::Pixelate));
COMMAND_BENCH(BlurOutEllipse, selectEllipse, c.redact(EditorCommands::Redaction::BlurOut));

// A slider move in the colour dialogs as the user sees it: the after thumbnail made again from
// the 200 × 150 before one with the new values, and put on screen as a pixmap.
void BM_AdjustDialogSliderMove(benchmark::State &state)
{
    ImageDocument document;
    document.setPicture(BenchPictures::shot());
    TProgramSettings settings;
    TAdjustDialog dialog(state.range(0) ? hslDesign() : bcgDesign(), document, settings, qRgb(200, 200, 200));
    dialog.show();
    int value = 0;
    for (auto _ : state) {
        value = (value + 7) % 100;
        dialog.slider(0)->setValue(value);
        dialog.updateAfterThumbnail();
    }
    dialog.reject();
}
BENCHMARK(BM_AdjustDialogSliderMove)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
COMMAND_BENCH(NegativeEllipse, selectEllipse, c.negative());

void BM_Paste(benchmark::State &state)
{
    QGuiApplication::clipboard()->setImage(BenchPictures::tall().image());
    runCommand(state, nullptr, [](EditorCommands &c) { c.paste(); });
}
BENCHMARK(BM_Paste)->Unit(benchmark::kMillisecond);

void BM_MakeBackgroundTransparent(benchmark::State &state)
{
    std::unique_ptr<ImageDocument> document;
    CopyYardstick yardstick;
    for (auto _ : state) {
        state.PauseTiming();
        document = std::make_unique<ImageDocument>();
        document->setPicture(BenchPictures::tall());
        outlineOfACapture(*document);
        EditorCommands commands(*document);
        state.ResumeTiming();
        yardstick.start();
        commands.makeBackgroundTransparent();
        yardstick.stop();
    }
    yardstick.report(state, BenchPictures::tall());
}
BENCHMARK(BM_MakeBackgroundTransparent)->Unit(benchmark::kMillisecond);

void BM_UndoRedo(benchmark::State &state)
{
    ImageDocument document;
    document.setPicture(BenchPictures::tall());
    EditorCommands commands(document);
    commands.negative();
    document.undoBytes(true);
    CopyYardstick yardstick;
    for (auto _ : state) {
        yardstick.start();
        document.undo();
        document.redo();
        yardstick.stop();
    }
    yardstick.report(state, BenchPictures::tall());
}
BENCHMARK(BM_UndoRedo)->Unit(benchmark::kMillisecond);

// Undoing a whole-picture edit of "tall" some time after it was made (its undo point packed),
// as the user-interface thread pays for it: the undo itself and the first repaint of the view
// at 33 %. Wall and this thread's processor time (CPU column).
void BM_UndoWholeEditAndRepaint(benchmark::State &state)
{
    std::unique_ptr<ImageDocument> document;
    ImageView view;
    view.resize(1920, 1080);
    QImage target(1920, 1080, QImage::Format_RGB32);
    double undoMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        view.setDocument(nullptr);
        document = std::make_unique<ImageDocument>();
        document->setPicture(BenchPictures::tall());
        view.setDocument(document.get());
        view.setZoom(33);
        view.viewport()->render(&target);
        EditorCommands(*document).negative();
        view.viewport()->render(&target);
        document->undoBytes(true);
        state.ResumeTiming();
        const auto began = std::chrono::steady_clock::now();
        document->undo();
        undoMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
        view.viewport()->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    view.setDocument(nullptr);
    state.counters["undo_ms"] = undoMs / double(state.iterations());
}
BENCHMARK(BM_UndoWholeEditAndRepaint)->Unit(benchmark::kMillisecond);

// What an undo step of a whole-picture edit of "tall" costs the thread it is made on: the undo
// point after an edit that changed every pixel. Packing it runs in the background.
void BM_UndoPointAfterWholeEdit(benchmark::State &state)
{
    std::unique_ptr<ImageDocument> document;
    for (auto _ : state) {
        state.PauseTiming();
        document = std::make_unique<ImageDocument>();
        document->setPicture(BenchPictures::tall());
        EditorCommands commands(*document);
        document->saveUndoPoint();
        {
            AutoUndoPause pause(*document);
            commands.negative();
        }
        state.ResumeTiming();
        document->saveUndoPoint();
    }
}
BENCHMARK(BM_UndoPointAfterWholeEdit)->Iterations(20)->Unit(benchmark::kMillisecond);

// 15 undo steps of "tall": bytes held right after the edits and once the background
// compression has settled.
void undoMemory(benchmark::State &state, const std::function<void(ImageDocument &, EditorCommands &, int)> &edit)
{
    for (auto _ : state) {
        ImageDocument document;
        document.setPicture(BenchPictures::tall());
            EditorCommands commands(document);
        for (int i = 0; i < 15; ++i)
            edit(document, commands, i);
        state.counters["raw_MB"] = double(document.undoBytes(false)) / 1e6;
        state.counters["settled_MB"] = double(document.undoBytes(true)) / 1e6;
        state.counters["steps"] = document.undoCount();
    }
}

void BM_UndoMemoryWholePictureEdits(benchmark::State &state)
{
    // Every step changes every pixel: the worst case.
    undoMemory(state, [](ImageDocument &, EditorCommands &c, int i) {
        switch (i % 5) {
        case 0: c.negative(); break;
        case 1: c.rotateRight(); break;
        case 2: c.sepiaTone(); break;
        case 3: c.rotateLeft(); break;
        default: c.grayscale(); break;
        }
    });
}
BENCHMARK(BM_UndoMemoryWholePictureEdits)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_UndoMemorySelectionEdits(benchmark::State &state)
{
    // Touch-ups of a 600 × 400 area here and there.
    undoMemory(state, [](ImageDocument &d, EditorCommands &c, int i) {
        d.setSelection(Selection::rectangle(QRect(100 * (i % 10), 1200 * i, 600, 400)));
        if (i % 2)
            c.negative();
        else
            c.deleteSelection();
    });
}
BENCHMARK(BM_UndoMemorySelectionEdits)->Iterations(1)->Unit(benchmark::kMillisecond);

// Resident memory before a document opens "tall", after whole-picture edits and closing it, and
// once the program has been idle for a few seconds (the picture memory pool gives its buffers
// back on its own).
std::int64_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::int64_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * std::int64_t(sysconf(_SC_PAGESIZE));
}

void BM_IdleMemoryAfterClose(benchmark::State &state)
{
    for (auto _ : state) {
        const Picture tall = BenchPictures::tall();
        // Buffers other benchmarks left in the pool would go during the wait below.
        PictureMemory::trim();
        malloc_trim(0);
        const std::int64_t before = residentBytes();
        {
            ImageDocument document;
            document.setPicture(tall);
            EditorCommands commands(document);
            commands.negative();
            commands.rotateRight();
            commands.grayscale();
            document.undo();
            document.undoBytes(true);
            state.counters["open_MB"] = double(residentBytes() - before) / 1e6;
        }
        state.counters["closed_MB"] = double(residentBytes() - before) / 1e6;
        // What the program does when it goes idle, after the pool's own idle time.
        std::this_thread::sleep_for(std::chrono::milliseconds(3500));
        malloc_trim(0);
        state.counters["idle_MB"] = double(residentBytes() - before) / 1e6;
    }
}
BENCHMARK(BM_IdleMemoryAfterClose)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (BenchPictures::tall().isEmpty())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
