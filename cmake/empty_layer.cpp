// A layer with no sources yet still needs one translation unit.
namespace telvana
{
int emptyLayerAnchor = 0;
}
