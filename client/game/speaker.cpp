#include "speaker.h"

#include "sound.h"
#include "speech.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QPointer>

TSpeaker* Speaker = nullptr;

TSpeaker::TSpeaker(QObject* owner) : QObject(owner) {
    poll_.setInterval(30);
    connect(&poll_, &QTimer::timeout, this, &TSpeaker::Poll);
}

TSpeaker::~TSpeaker() {
    if (worker_.joinable()) worker_.join();
    if (Speaker == this) Speaker = nullptr;
}

void TSpeaker::Say(const std::string& text, std::function<bool()> wanted, bool always) {
    if (!On && !always) return;
    Cut();
    const uint64_t generation = generation_;
    text_ = text;
    wanted_ = std::move(wanted);
    waiting_ = true;
    if (worker_.joinable()) worker_.join();
    QPointer<TSpeaker> self(this);
    worker_ = std::thread([self, text, generation] {
        auto samples = std::make_shared<const TSamples>(RenderSpeech(text));
        QMetaObject::invokeMethod(
            qApp,
            [self, samples, generation] {
                if (!self || self->generation_ != generation) return;
                self->ready_ = samples;
                self->poll_.start();
                self->Poll();
            },
            Qt::QueuedConnection);
    });
}

void TSpeaker::Cut() {
    ++generation_;
    waiting_ = false;
    ready_.reset();
    poll_.stop();
    TAudioOutput& output = TAudioOutput::Instance();
    if (playedAs_ && playedAs_ == EffectsStarted && output.EffectRunning()) output.StopEffect();
    playedAs_ = 0;
}

bool TSpeaker::Speaking() const {
    return waiting_ || (playedAs_ && playedAs_ == EffectsStarted && TAudioOutput::Instance().EffectRunning());
}

void TSpeaker::Poll() {
    if (!ready_) return poll_.stop();
    if (wanted_ && !wanted_()) return Cut();
    TAudioOutput& output = TAudioOutput::Instance();
    if (output.EffectRunning()) return; // a cue is heard first
    poll_.stop();
    if (SoundRecorder) SoundRecorder->Effect("fala: " + text_);
    if (EffectsChannel && EffectsChannel->Enabled && !ready_->empty()) {
        output.Open();
        output.PlayEffect(ready_, false);
        playedAs_ = ++EffectsStarted;
    }
    ready_.reset();
    waiting_ = false;
}

void SpeakLines(QAbstractItemView* view, std::function<std::string(int row)> reading) {
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, view,
                     [view, reading](const QModelIndex& current) {
                         if (!Speaker || !Speaker->On || !current.isValid() || !view->hasFocus()) return;
                         std::string text;
                         if (reading) {
                             text = reading(current.row());
                         } else {
                             const QAbstractItemModel* model = view->model();
                             for (int c = 0; c < model->columnCount(); ++c) {
                                 const QString cell = model->index(current.row(), c).data().toString();
                                 if (cell.isEmpty()) continue;
                                 if (!text.empty()) text += ", ";
                                 text += cell.toStdString();
                             }
                         }
                         if (!text.empty()) Speaker->Say(text);
                     });
}
