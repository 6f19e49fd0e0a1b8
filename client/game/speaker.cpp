#include "speaker.h"

#include "sound.h"
#include "speech.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QItemSelectionModel>

TSpeaker* Speaker = nullptr;

TSpeaker::TSpeaker(QObject* owner) : QObject(owner) {
    poll_.setInterval(30);
    connect(&poll_, &QTimer::timeout, this, &TSpeaker::Poll);
}

TSpeaker::~TSpeaker() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
    if (Speaker == this) Speaker = nullptr;
}

void TSpeaker::Render() {
    for (;;) {
        TJob job;
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [this] { return stopping_ || job_; });
            if (stopping_) return;
            job = std::move(*job_);
            job_.reset();
        }
        auto samples = std::make_shared<const TSamples>(RenderSpeech(job.text));
        // Posted to this object: a speaker gone by then takes the event with it.
        QMetaObject::invokeMethod(
            this,
            [this, samples, generation = job.generation] {
                if (generation_ != generation) return;
                ready_ = samples;
                poll_.start();
                Poll();
            },
            Qt::QueuedConnection);
    }
}

void TSpeaker::Say(const std::string& text, std::function<bool()> wanted, bool always) {
    if (!On && !always) return;
    Cut();
    const uint64_t generation = generation_;
    text_ = text;
    wanted_ = std::move(wanted);
    waiting_ = true;
    {
        std::lock_guard guard(lock_);
        job_ = TJob{text, generation};
    }
    wake_.notify_one();
    if (!worker_.joinable()) worker_ = std::thread(&TSpeaker::Render, this);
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
