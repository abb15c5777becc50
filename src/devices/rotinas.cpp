/*
 * Opens, closes, checks and searches for the channels of scales and readers, and warns the
 * operator when a device cannot be used. The open routines close the channel first, which saves a
 * connected serial port's settings to PORT.INI, then take the settings from the parameter set or,
 * without one, from that file. A serial port is probed before it is opened, while a TCP connection
 * is only started by the open routine and confirmed by VerificarConexaoBalanca. Detection listens
 * on one port after another and sends a changed name to the database. The casts to a channel class
 * rest on kind() having been checked.
 */
#include "devices/rotinas.h"

#include "db/query.h"
#include "devices/log.h"
#include "devices/port_map.h"
#include "platform/operator_interaction.h"
#include "platform/workstation.h"

#include <QDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace korva::devices {
namespace {

const QString kAdvertencia = QStringLiteral(".:: Advertência ::.");
// Bounds on each wait for a TCP scale's connection attempt (in the opening, then in its check);
// a scale that answers ends the wait as soon as it connects or refuses.
constexpr int kEsperaConexaoMs = 600;
// 31 polls of 4 ms make 124 ms per port. When the first port and COM1 to COM20 all open but stay
// silent, the search listens for about 2.6 s.
constexpr int kLeiturasDeteccao = 31;
constexpr int kEsperaLeituraDeteccaoMs = 4;
constexpr qint64 kTamanhoLeituraDeteccao = 1024;
constexpr int kUltimaPortaDeteccao = 20;

void advertir(const QString& texto)
{
    platform::Message message;
    message.kind = platform::MessageKind::Warning;
    message.title = kAdvertencia;
    message.text = texto;
    platform::operatorInteraction().show(message);
}

void advertirPortaIndisponivel(const QString& porta)
{
    advertir(QStringLiteral("Porta de Comunicação parametrizada \"%1\" não existe ou está indisponível.")
                 .arg(porta));
}

void advertirDispositivoDesconhecido()
{
    advertir(QStringLiteral("Dispositivo desconhecido.\rEntre em contato com o suporte técnico!"));
}

QString arquivoConfiguracaoPorta()
{
    return PastaTemporariaPerifericos() + QString::fromLatin1(kArquivoConfiguracaoPorta);
}

// Whether another program holds the open device: in the terminal's exclusive mode (a Qt program
// sets it, and a superuser's open passes it) or under an exclusive file lock.
bool emUsoPorOutroPrograma(int fd)
{
#ifdef TIOCGEXCL
    int exclusivo = 0;
    // A failing call, as on a device that is no terminal, decides nothing and leaves the answer to
    // the lock test.
    if (::ioctl(fd, TIOCGEXCL, &exclusivo) == 0 && exclusivo != 0)
        return true;
#endif
    // The lock is only a test: it is tried without waiting and released at once. A failure other
    // than EWOULDBLOCK does not count as being in use.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK;
    ::flock(fd, LOCK_UN);
    return false;
}

bool abrirSerialBalanca(SerialChannel& porta, const TParametrizacaoPeriferico& p)
{
    if (p.Parametrizado) {
        porta.setSettings(scaleSettings(p, porta.settings()));
    } else {
        // The file is loaded into a copy, so the port keeps its present settings when loading
        // fails.
        SerialSettings salvas = porta.settings();
        if (salvas.load(arquivoConfiguracaoPorta()))
            porta.setSettings(salvas);
    }
    // An empty name ends the opening without a warning; a name whose device is unavailable is
    // reported to the operator.
    if (p.PortaComunicacao.isEmpty())
        return false;
    if (!PortaSerialDisponivel(p.PortaComunicacao)) {
        advertirPortaIndisponivel(p.PortaComunicacao);
        return false;
    }
    // The port name the loader gave wins over a name PORT.INI may have brought in.
    porta.setPortName(p.PortaComunicacao);
    if (!porta.open()) {
        qCWarning(lcScale) << "scale port" << p.PortaComunicacao
                           << "did not open:" << porta.errorString();
        return false;
    }
    // Drops bytes that were already waiting, so that old data is not taken for the first reading.
    porta.clearBuffers();
    return true;
}

void advertirAberturaTcp(const TParametrizacaoPeriferico& p, const QString& erro)
{
    advertir(QStringLiteral("Não foi possível abrir a porta de comunicação \"%1:%2\r%3")
                 .arg(p.balancaIP)
                 .arg(p.balancaIpPorta)
                 .arg(erro));
}

// A refused or unresolvable address ends the attempt at once and is reported here with the
// socket's error; an attempt still under way when the wait ends is left to
// VerificarConexaoBalanca.
bool abrirTcpBalanca(TcpChannel& socket, const TParametrizacaoPeriferico& p)
{
    // Host and port are set before they are checked, so the warning of VerificarConexaoBalanca can
    // name them even when they were rejected. The cast may wrap (70000 becomes 4464), but the
    // check below tests the original number and returns before anything is opened.
    socket.close();
    socket.setHost(p.balancaIP);
    socket.setPort(quint16(p.balancaIpPorta));
    if (p.balancaIP.trimmed().isEmpty() || p.balancaIpPorta <= 0 || p.balancaIpPorta > 65535) {
        advertirAberturaTcp(p, QStringLiteral("Endereço ou porta da balança não informados."));
        return false;
    }
    socket.open();
    socket.waitForAttempt(kEsperaConexaoMs);
    // Neither active nor connecting means that the attempt has already failed.
    if (!socket.isActive() && !socket.isConnecting())
        advertirAberturaTcp(p, socket.errorString());
    return false;
}

} // namespace

QString PastaTemporariaPerifericos()
{
    const QString temporaria = platform::temporaryFolder();
    // The subfolder is appended without a separator, so the temporary folder has to end in a
    // slash.
    const QString pasta = temporaria.isEmpty() ? QStringLiteral("/tmp/KORVA/")
                                               : temporaria + QStringLiteral("TESSELAR/");
    QDir().mkpath(pasta);
    return pasta;
}

bool AbrirPortaBalanca(DeviceChannel& canal, TParametrizacaoPeriferico parametros)
{
    PastaTemporariaPerifericos();
    // Must come before the availability probe: a port still held by this channel could be reported
    // as taken.
    FecharPorta(canal);
    switch (canal.kind()) {
    case DeviceChannel::Kind::Serial:
        return abrirSerialBalanca(static_cast<SerialChannel&>(canal), parametros);
    case DeviceChannel::Kind::Tcp:
        return abrirTcpBalanca(static_cast<TcpChannel&>(canal), parametros);
    default:
        advertirDispositivoDesconhecido();
        return false;
    }
}

bool AbrirPortaLeitor(DeviceChannel& canal, PacketReader& pacote, TParametrizacaoPeriferico parametros)
{
    if (canal.kind() != DeviceChannel::Kind::Serial) {
        advertirDispositivoDesconhecido();
        return false;
    }
    auto& porta = static_cast<SerialChannel&>(canal);
    PastaTemporariaPerifericos();
    FecharPorta(porta);
    // Without a parameter set the port name comes from PORT.INI too. It is copied into the local
    // parameters so that the check below tests the port that will be opened; if the file does not
    // load, that is the name the channel already had.
    if (!parametros.Parametrizado) {
        SerialSettings salvas = porta.settings();
        if (salvas.load(arquivoConfiguracaoPorta()))
            porta.setSettings(salvas);
        parametros.PortaComunicacaoLeitor = porta.portName();
    }
    if (!PortaSerialDisponivel(parametros.PortaComunicacaoLeitor)) {
        advertirPortaIndisponivel(parametros.PortaComunicacaoLeitor);
        return false;
    }
    if (parametros.Parametrizado)
        porta.setSettings(readerSettings(parametros, porta.settings()));
    // The framer gets its channel and both strings before the port opens, so framing is in place
    // when the first bytes arrive.
    pacote.attach(&porta);
    pacote.setStartString(parametros.StringInicioLeitor);
    pacote.setStopString(parametros.StringFimLeitor);
    if (!porta.open()) {
        qCWarning(lcReader) << "reader port" << porta.portName()
                            << "did not open:" << porta.errorString();
        return false;
    }
    porta.clearBuffers();
    return true;
}

void FecharPorta(DeviceChannel& canal)
{
    if (canal.kind() == DeviceChannel::Kind::Serial) {
        auto& porta = static_cast<SerialChannel&>(canal);
        // Closing a port that is not connected leaves PORT.INI as it was.
        if (!porta.isConnected())
            return;
        GravarConfiguracaoPorta(porta, QString(), QString::fromLatin1(kArquivoConfiguracaoPorta));
        porta.clearBuffers();
        porta.close();
    } else if (canal.kind() == DeviceChannel::Kind::Tcp) {
        static_cast<TcpChannel&>(canal).close();
    }
}

void GravarConfiguracaoPorta(DeviceChannel& canal, const QString& pasta, const QString& arquivo)
{
    if (canal.kind() != DeviceChannel::Kind::Serial)
        return;
    // The peripheral folder is created when needed; a folder given by the caller is not created
    // here.
    const QString destino = pasta.trimmed().isEmpty() ? PastaTemporariaPerifericos() : pasta;
    QString caminho = destino;
    if (!caminho.endsWith(u'/'))
        caminho += u'/';
    if (!static_cast<SerialChannel&>(canal).settings().save(caminho + arquivo))
        qCWarning(lcScale) << "port settings not saved to" << caminho + arquivo;
}

bool PortaSerialDisponivel(const QString& nomePorta)
{
    const QString dispositivo = portMap().devicePath(nomePorta);
    if (dispositivo.isEmpty())
        return false;
    // O_NOCTTY keeps the device from becoming the program's controlling terminal, and O_NONBLOCK
    // keeps the open from waiting for a carrier signal.
    const int fd = ::open(QFile::encodeName(dispositivo).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool disponivel = !emUsoPorOutroPrograma(fd);
    ::close(fd);
    return disponivel;
}

bool VerificarConexaoBalanca(TcpChannel& socket)
{
    socket.waitForAttempt(kEsperaConexaoMs);
    if (socket.isActive())
        return true;
    advertirPortaIndisponivel(QStringLiteral("%1:%2").arg(socket.host()).arg(socket.port()));
    return false;
}

void LerPortaSerial(SerialChannel& porta, const QString& nomePorta, QString& texto)
{
    // Cleared first, so a port that does not open yields empty text, which the detection treats
    // like a silent one. After the reading the port stays open; the next call closes it.
    texto.clear();
    porta.close();
    porta.setPortName(nomePorta);
    if (!porta.open())
        return;
    texto = QString::fromLatin1(
        porta.poll(kLeiturasDeteccao, kEsperaLeituraDeteccaoMs, kTamanhoLeituraDeteccao));
}

void DetectarPortaSerialBalanca(TParametrizacaoPeriferico parametros, SerialChannel& porta)
{
    if (parametros.detectar_porta_serial != 1)
        return;
    QString texto;
    LerPortaSerial(porta, porta.portName(), texto);
    // Whatever text arrives counts as a scale; its content is not examined.
    if (!texto.isEmpty())
        return;
    for (int numero = 1; numero <= kUltimaPortaDeteccao; ++numero) {
        const QString nome = QStringLiteral("COM%1").arg(numero);
        LerPortaSerial(porta, nome, texto);
        if (texto.isEmpty())
            continue;
        // The configured port may be silent at the first try and answer in this loop; its name is
        // then unchanged and nothing is stored. The channel stays on the port that answered, or on
        // COM20 after a search without result.
        if (nome != parametros.PortaComunicacao)
            AtualizarPortaSerialBalanca(parametros, nome);
        return;
    }
    platform::operatorInteraction().warning(QStringLiteral(
        "Atenção! Balança não localizada! Verifique se a Balança está ligada e conectada na "
        "Estação de Trabalho!!"));
}

void AtualizarPortaSerialBalanca(const TParametrizacaoPeriferico& parametros, const QString& nomePorta)
{
    if (nomePorta.trimmed().isEmpty())
        return;
    db::Query(QStringLiteral("SELECT korva_pcp.pkg_parametro_balanca_item__setar_porta_serial_balanca("
                             "p_id_parametro_balanca_item => :ID_ITEM, p_porta => :PORTA)"))
        .bind(QStringLiteral("ID_ITEM"), parametros.id_parametro_balanca_item.toDouble())
        .bind(QStringLiteral("PORTA"), nomePorta)
        .exec();
}

} // namespace korva::devices
