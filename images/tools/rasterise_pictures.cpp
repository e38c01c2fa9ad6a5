// Build-time tool: renders the SVG sources of the image library to bitmaps and icons of exact size
// and colour depth, and writes them as a C++ table compiled into zlt02.so.
//
//   rasterise_pictures <list file> <svg folder> <output .cpp>
//
// Each line of the list: kind (bitmap|icon), name, width, height, bits (8|24|32), SVG file, then
// options: glyphs=N (N images side by side: the drawing, then a disabled copy of it) and
// fundo=#rrggbb (the background of pictures without alpha; it is also their transparent colour).
#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Entrada {
  std::string tipo, nome, svg;
  int largura = 0, altura = 0, bits = 24, glifos = 1;
  QColor fundo{240, 240, 240};
  int linha = 0;
};

[[noreturn]] void falhar(const std::string& mensagem) {
  std::fprintf(stderr, "rasterise_pictures: %s\n", mensagem.c_str());
  std::exit(1);
}

std::vector<Entrada> lerLista(const std::string& caminho) {
  std::ifstream arquivo(caminho);
  if (!arquivo) falhar("cannot read " + caminho);
  std::vector<Entrada> entradas;
  std::string texto;
  int numero = 0;
  while (std::getline(arquivo, texto)) {
    ++numero;
    if (texto.empty() || texto[0] == '#') continue;
    std::istringstream campos(texto);
    Entrada e;
    e.linha = numero;
    if (!(campos >> e.tipo >> e.nome >> e.largura >> e.altura >> e.bits >> e.svg))
      falhar("line " + std::to_string(numero) + ": expected kind name width height bits svg");
    if (e.tipo != "bitmap" && e.tipo != "icon") falhar("line " + std::to_string(numero) + ": bad kind");
    if (e.bits != 8 && e.bits != 24 && e.bits != 32) falhar("line " + std::to_string(numero) + ": bad bits");
    if (e.tipo == "icon" && e.bits != 32) falhar("line " + std::to_string(numero) + ": icons have 32 bits");
    std::string opcao;
    while (campos >> opcao) {
      if (opcao.rfind("glyphs=", 0) == 0) {
        e.glifos = std::stoi(opcao.substr(7));
      } else if (opcao.rfind("fundo=", 0) == 0) {
        e.fundo = QColor(QString::fromStdString(opcao.substr(6)));
        if (!e.fundo.isValid()) falhar("line " + std::to_string(numero) + ": bad colour");
      } else {
        falhar("line " + std::to_string(numero) + ": unknown option " + opcao);
      }
    }
    if (e.glifos < 1 || e.largura % e.glifos != 0) falhar("line " + std::to_string(numero) + ": bad glyph count");
    entradas.push_back(e);
  }
  return entradas;
}

QImage renderizar(const std::string& caminho, int largura, int altura) {
  QSvgRenderer svg(QString::fromStdString(caminho));
  if (!svg.isValid()) falhar("cannot render " + caminho);
  QImage imagem(largura, altura, QImage::Format_ARGB32_Premultiplied);
  imagem.fill(Qt::transparent);
  QPainter pintor(&imagem);
  pintor.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
  svg.render(&pintor, QRectF(0, 0, largura, altura));
  return imagem;
}

// The disabled look of a glyph: grey, lighter and a little faded.
QImage desabilitado(const QImage& normal) {
  QImage cinza = normal.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < cinza.height(); ++y) {
    auto* linha = reinterpret_cast<QRgb*>(cinza.scanLine(y));
    for (int x = 0; x < cinza.width(); ++x) {
      const QRgb p = linha[x];
      const int luz = (qRed(p) * 30 + qGreen(p) * 59 + qBlue(p) * 11) / 100;
      const int tom = 110 + luz * 110 / 255;
      linha[x] = qRgba(tom, tom, tom, qAlpha(p) * 3 / 4);
    }
  }
  return cinza.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage desenhar(const Entrada& e, const std::string& pastaSvg) {
  const std::string caminho = pastaSvg + "/" + e.svg;
  if (e.glifos == 1) return renderizar(caminho, e.largura, e.altura);
  const int celula = e.largura / e.glifos;
  const QImage normal = renderizar(caminho, celula, e.altura);
  QImage tudo(e.largura, e.altura, QImage::Format_ARGB32_Premultiplied);
  tudo.fill(Qt::transparent);
  QPainter pintor(&tudo);
  pintor.drawImage(0, 0, normal);
  const QImage cinza = desabilitado(normal);
  for (int i = 1; i < e.glifos; ++i) pintor.drawImage(i * celula, 0, cinza);
  return tudo;
}

// Lays the picture on its background. Where the drawing leaves the background showing, the pixel is
// exactly the background colour (read back as transparent); drawn pixels never are.
QImage sobreFundo(const QImage& desenho, const QColor& fundo) {
  const QImage argb = desenho.convertToFormat(QImage::Format_ARGB32);
  QImage opaca(argb.size(), QImage::Format_RGB32);
  const QRgb chave = fundo.rgb();
  for (int y = 0; y < argb.height(); ++y) {
    const auto* origem = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    auto* destino = reinterpret_cast<QRgb*>(opaca.scanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      const QRgb p = origem[x];
      const int a = qAlpha(p);
      if (a == 0) {
        destino[x] = chave;
        continue;
      }
      const auto mistura = [a](int c, int f) { return (c * a + f * (255 - a) + 127) / 255; };
      QRgb r = qRgb(mistura(qRed(p), qRed(chave)), mistura(qGreen(p), qGreen(chave)), mistura(qBlue(p), qBlue(chave)));
      if ((r & 0xFFFFFFu) == (chave & 0xFFFFFFu)) r = qRgb(qRed(r), qGreen(r), qBlue(r) ^ 1);
      destino[x] = r;
    }
  }
  return opaca;
}

// 256 colours at most: every colour when there are few enough, else the most used ones (the
// transparent colour always among them) with each pixel on its nearest.
QImage paraPaleta(const QImage& opaca) {
  std::map<QRgb, int> contagem;
  for (int y = 0; y < opaca.height(); ++y)
    for (int x = 0; x < opaca.width(); ++x) ++contagem[opaca.pixel(x, y) | 0xFF000000u];
  std::vector<std::pair<QRgb, int>> cores(contagem.begin(), contagem.end());
  const QRgb chave = opaca.pixel(0, opaca.height() - 1) | 0xFF000000u;
  std::stable_sort(cores.begin(), cores.end(), [chave](const auto& a, const auto& b) {
    if ((a.first == chave) != (b.first == chave)) return a.first == chave;
    return a.second > b.second;
  });
  if (cores.size() > 256) cores.resize(256);
  QList<QRgb> tabela;
  for (const auto& c : cores) tabela.push_back(c.first);
  QImage indexada(opaca.size(), QImage::Format_Indexed8);
  indexada.setColorTable(tabela);
  for (int y = 0; y < opaca.height(); ++y) {
    for (int x = 0; x < opaca.width(); ++x) {
      const QRgb p = opaca.pixel(x, y);
      int melhor = 0;
      long menor = -1;
      for (int i = 0; i < tabela.size(); ++i) {
        const long dr = qRed(p) - qRed(tabela[i]), dg = qGreen(p) - qGreen(tabela[i]), db = qBlue(p) - qBlue(tabela[i]);
        const long d = dr * dr + dg * dg + db * db;
        if (menor < 0 || d < menor) {
          menor = d;
          melhor = i;
        }
        if (d == 0) break;
      }
      indexada.setPixel(x, y, static_cast<uint>(melhor));
    }
  }
  return indexada;
}

struct Rasterizada {
  Entrada entrada;
  std::vector<unsigned char> pixels;
  std::vector<QRgb> paleta;
  int bytesPorLinha = 0;
};

Rasterizada rasterizar(const Entrada& e, const std::string& pastaSvg) {
  const QImage desenho = desenhar(e, pastaSvg);
  Rasterizada r{e, {}, {}, 0};
  QImage final;
  int bytesPorPixel = 4;
  if (e.bits == 32) {
    final = desenho.convertToFormat(QImage::Format_ARGB32);
  } else if (e.bits == 24) {
    final = sobreFundo(desenho, e.fundo).convertToFormat(QImage::Format_RGB888);
    bytesPorPixel = 3;
  } else {
    final = paraPaleta(sobreFundo(desenho, e.fundo));
    bytesPorPixel = 1;
    const QList<QRgb> tabela = final.colorTable();
    r.paleta.assign(tabela.begin(), tabela.end());
  }
  r.bytesPorLinha = e.largura * bytesPorPixel;
  for (int y = 0; y < final.height(); ++y) {
    const unsigned char* linha = final.constScanLine(y);
    r.pixels.insert(r.pixels.end(), linha, linha + r.bytesPorLinha);
  }
  return r;
}

void escrever(const std::vector<Rasterizada>& figuras, const std::string& saida) {
  std::ostringstream out;
  out << "// Generated by rasterise_pictures from images/svg; do not edit.\n"
         "#include \"picture_table.h\"\n\nnamespace zlt02 {\nnamespace {\n";
  for (std::size_t i = 0; i < figuras.size(); ++i) {
    const Rasterizada& f = figuras[i];
    out << "// " << f.entrada.nome << "\nconst unsigned char kPixels" << i << "[] = {";
    for (std::size_t b = 0; b < f.pixels.size(); ++b) {
      if (b % 24 == 0) out << "\n";
      out << static_cast<int>(f.pixels[b]) << ',';
    }
    out << "\n};\n";
    if (!f.paleta.empty()) {
      out << "const std::uint32_t kPaleta" << i << "[] = {";
      for (std::size_t c = 0; c < f.paleta.size(); ++c) {
        if (c % 8 == 0) out << "\n";
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08xu,", static_cast<unsigned>(f.paleta[c]));
        out << hex;
      }
      out << "\n};\n";
    }
  }
  out << "}  // namespace\n\nconst FiguraEmbutida kFiguras[] = {\n";
  for (std::size_t i = 0; i < figuras.size(); ++i) {
    const Rasterizada& f = figuras[i];
    out << "    {\"" << f.entrada.nome << "\", TipoFigura::" << (f.entrada.tipo == "icon" ? "Icone" : "Bitmap") << ", "
        << f.entrada.largura << ", " << f.entrada.altura << ", " << f.entrada.bits << ", " << f.bytesPorLinha << ", "
        << f.paleta.size() << ", " << (f.paleta.empty() ? std::string("nullptr") : "kPaleta" + std::to_string(i))
        << ", kPixels" << i << "},\n";
  }
  out << "};\nconst std::size_t kQuantidadeFiguras = " << figuras.size() << ";\n\n}  // namespace zlt02\n";

  const std::string temporario = saida + ".tmp";
  {
    std::ofstream arquivo(temporario, std::ios::binary | std::ios::trunc);
    arquivo << out.str();
    if (!arquivo) falhar("cannot write " + temporario);
  }
  if (std::rename(temporario.c_str(), saida.c_str()) != 0) falhar("cannot write " + saida);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) falhar("usage: rasterise_pictures <list file> <svg folder> <output .cpp>");
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const std::vector<Entrada> entradas = lerLista(argv[1]);
  std::vector<Rasterizada> figuras;
  for (const Entrada& e : entradas) {
    for (const Rasterizada& f : figuras) {
      if (f.entrada.tipo == e.tipo &&
          QString::fromStdString(f.entrada.nome).compare(QString::fromStdString(e.nome), Qt::CaseInsensitive) == 0)
        falhar("line " + std::to_string(e.linha) + ": " + e.nome + " listed twice");
    }
    figuras.push_back(rasterizar(e, argv[2]));
  }
  escrever(figuras, argv[3]);
  return 0;
}
