// The online screens.
#pragma once

#include "form.h"
#include "layout.h"
#include "login.h"
#include "rooms.h"
#include "serverlist.h"

#include <QLabel>
#include <QListWidget>
#include <QTextEdit>

class TFormLobby : public TClientForm {
  public:
    explicit TFormLobby(QWidget* parent) : TClientForm("FormLobby", parent) {
        lblSala = new QLabel(this);
        lblSala->setObjectName("lblSala");
        lblSala->setGeometry(layout::lobby::room);
        lbxServerPackages = new QListWidget(this);
        lbxServerPackages->setObjectName("lbxServerPackages");
        lbxServerPackages->setGeometry(layout::lobby::serverPacks);
        lbxPackagesSelected = new QListWidget(this);
        lbxPackagesSelected->setObjectName("lbxPackagesSelected");
        lbxPackagesSelected->setGeometry(layout::lobby::chosenPacks);
        tmmChat = new QTextEdit(this);
        tmmChat->setObjectName("tmmChat");
        tmmChat->setGeometry(layout::lobby::chat);
        tmmChat->setReadOnly(true);
    }
    QLabel* lblSala;
    QListWidget* lbxServerPackages;
    QListWidget* lbxPackagesSelected;
    QTextEdit* tmmChat;
};

extern TFormLogin* FormLogin;
extern TFormLobbyJoin* FormLobbyJoin;
extern TFormCriarPartida* FormCriarPartida;
extern TFormLobby* FormLobby;
extern TFormNovaConta* FormNovaConta;
extern TFormServersList* FormServersList;
extern TFormSenha* FormSenha;
