#pragma once

#include <QObject>
#include <QVariantMap>

// Receives the portal's answer to one request; Qt's D-Bus signals need a slot on a QObject.
class PortalResponse : public QObject {
    Q_OBJECT
public:
    bool answered = false;
    uint code = 2;
    QVariantMap results;

public slots:
    void onResponse(uint response, const QVariantMap &values)
    {
        answered = true;
        code = response;
        results = values;
        emit done();
    }

signals:
    void done();
};
