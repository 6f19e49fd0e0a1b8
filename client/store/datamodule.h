// The data module: the connection to the question database and its datasets.
#pragma once

#include <QObject>

class TdmMain : public QObject {
    Q_OBJECT
public:
    explicit TdmMain(QObject* parent);

    bool OpenConnection();
    bool Connected() const { return connected_; }
    void CloseDataSets();
    bool OpenPackages();
    bool OpenGroups();
    bool OpenQuestions();
    // Closes every dataset and the connection.
    void CloseAll();

private:
    bool connected_ = false;
};

extern TdmMain* dmMain;
