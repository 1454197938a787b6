#include "BenchPictures.h"

#include "annotate/ObjectRender.h"
#include "annotate/VectorLayer.h"

#include <QApplication>
#include <QGraphicsView>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Fifty objects of every kind spread over a 1920 × 1080 picture, each casting the default
// shadow (offset 2, blur 3), as a busy annotation session leaves them.
std::vector<DrawingObject> fiftyObjects()
{
    std::vector<DrawingObject> objects;
    for (int i = 0; i < 50; ++i) {
        DrawingObject object;
        object.Kind = std::array{ObjectKind::Box, ObjectKind::Ellipse, ObjectKind::Line, ObjectKind::Polyline,
                                 ObjectKind::TextBox}[std::size_t(i % 5)];
        const int left = 40 + (i % 10) * 185;
        const int top = 40 + (i / 10) * 200;
        object.setBounds(QRect(left, top, 150, 120));
        object.PenWidth = 3;
        object.BrushSolid = i % 3 == 0;
        object.Highlight = object.Kind == ObjectKind::Box && i % 7 == 0;
        object.End = LineEnd::Arrow;
        object.Points = {{left, top}, {left + 50, top + 100}, {left + 100, top + 20}, {left + 150, top + 120}};
        object.Text = RichText(QStringLiteral("Step %1: look here").arg(i));
        object.Shadow = {true, 3, 2, 2, 80};
        objects.push_back(object);
    }
    return objects;
}

// OK on the board: every object with its shadow rendered into "shot", anti-aliased (drawn at
// twice the size, then reduced).
void BM_RenderFiftyObjects(benchmark::State &state)
{
    const Picture &picture = BenchPictures::shot();
    if (BenchPictures::missing(state, picture))
        return;
    const std::vector<DrawingObject> objects = fiftyObjects();
    const bool antiAlias = state.range(0) != 0;
    for (auto _ : state) {
        Picture result = ObjectRender::renderObjects(picture, objects, antiAlias);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_RenderFiftyObjects)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// One frame of dragging an object on the board: the object moves by a pixel and the view
// repaints what changed, over "shot" with fifty objects at 100 %.
void BM_DragFrame(benchmark::State &state)
{
    const Picture &picture = BenchPictures::shot();
    if (BenchPictures::missing(state, picture))
        return;
    VectorLayer layer;
    layer.setPicture(picture);
    for (const DrawingObject &object : fiftyObjects())
        layer.addObject(object);
    QGraphicsView view(&layer);
    view.resize(1700, 950);
    view.show();
    QCoreApplication::processEvents();
    ObjectItem *item = layer.objectAt(22);
    int step = 0;
    for (auto _ : state) {
        DrawingObject moved = item->object();
        moved.moveBy(step++ % 2 == 0 ? 1 : -1, 1);
        layer.setObject(item, moved);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_DragFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
