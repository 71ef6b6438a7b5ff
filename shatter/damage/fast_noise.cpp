/*
 * Computes seeded 3D noise for a query point. GetNoise scales the point by the frequency and
 * passes it to a kernel, either directly or through Fractal, which sums several octaves of it. The
 * lattice and cellular kernels turn whole cell coordinates into table entries through the
 * permutation that SetSeed shuffles, so a seed must be set before they are used. The fractal scale
 * is stored rather than derived per query, so UpdateFractalBounding has to run again after the
 * gain or the octave count changes.
 */
#include "shatter/damage/fast_noise.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>

namespace {

// Every odd multiple of 1/255 from -1 to 1 once, by numerator, in a fixed order.
constexpr int16_t kValueNumerators[256] = {
    89, 111, -115, 163, 149, -31, 183, -27, 81, 125, 21, -171, -191, -175, 37, -229,
    177, 39, -223, 137, -209, 213, 215, 197, -137, 245, 29, -183, -9, 19, -149, -55,
    -35, 147, 199, 103, -155, -247, 71, 169, 51, 99, 167, -43, 223, -203, 105, -159,
    53, -15, -145, 93, 69, 139, 253, -33, -253, -245, -91, 5, -79, 65, 193, -49,
    73, -207, 55, -21, -125, 151, -63, 237, -65, -7, -47, -135, -161, 95, 233, -249,
    13, 133, 15, 189, -181, -235, -251, 119, -141, 85, 83, 57, 247, -97, -117, 141,
    -113, 135, -111, 219, -195, -41, 187, -59, -121, -131, -215, 225, -129, -163, -37, -29,
    185, -101, -139, -57, -23, -87, -67, -127, -219, -39, 87, -95, -243, 203, -5, 109,
    35, -227, -13, -147, -211, -61, -221, -83, 113, 9, 235, 229, 67, -153, -169, -199,
    -85, 217, 207, 143, -231, 249, 79, -107, -19, -3, -197, -177, 255, 211, 231, -143,
    -71, -133, -51, 11, -119, 107, 77, -167, 115, -179, 23, -189, 31, 97, 251, 101,
    243, 61, 205, 191, 25, -45, 157, 221, 43, 121, 173, 227, 17, 45, 7, -89,
    171, 201, -237, 145, -69, 159, -217, 195, -255, -173, -103, 75, -165, 155, 123, 239,
    63, 27, 49, 131, 129, -239, 181, 179, -241, -201, -233, -53, -75, -123, -77, -105,
    1, 91, -93, -213, -205, 165, -157, 3, -11, 47, -73, -185, -225, -81, 153, 117,
    -193, -1, 161, -109, -151, 209, 41, 127, -187, 33, 59, 241, 175, -25, -17, -99,
};

// Runs at compile time, so the table is constant data. For example, the first numerator, 89,
// becomes 89 / 255, about 0.349.
constexpr std::array<float, 256> MakeValues() {
  std::array<float, 256> v{};
  for (size_t i = 0; i < 256; ++i) v[i] = float(kValueNumerators[i]) / 255.0f;
  return v;
}
constexpr std::array<float, 256> kValues = MakeValues();

// Feature-point offsets inside a cell: 256 fixed directions of length 0.45.
constexpr NoiseOffset kCellOffsets[256] = {
    {0.145379f, -0.414978f, -0.095698f}, {-0.012428f, -0.145792f, -0.425547f},
    {0.287798f, -0.026065f, -0.344954f}, {-0.0162830334f, -0.379657954f, 0.241028428f},
    {0.362589568f, -0.254374295f, -0.079514347f}, {-0.44603911f, 0.0595490187f, -0.00173741754f},
    {-0.259363979f, -0.132132724f, 0.343178183f}, {-0.118837483f, -0.0814099535f, -0.426321566f},
    {0.328567296f, -0.305817127f, -0.0319281593f}, {0.27372539f, -0.188907161f, 0.303131163f},
    {0.296498775f, 0.334786683f, 0.050063502f}, {0.418432951f, 0.130945161f, -0.101327375f},
    {-0.0137896696f, -0.448506385f, -0.0339392796f}, {-0.161522314f, 0.408388764f, 0.0981282368f},
    {-0.0793940872f, -0.219342157f, -0.384818912f}, {-0.316151202f, 0.143682539f, 0.286188304f},
    {0.394695282f, 0.156798974f, -0.148760602f}, {-0.214585677f, 0.318237633f, -0.234899566f},
    {-0.126950637f, -0.164765164f, 0.399043828f}, {0.0163308568f, 0.196046814f, 0.404720813f},
    {0.0786708966f, 0.0534180105f, -0.439837933f}, {0.29031533f, -0.314304888f, 0.139389515f},
    {-0.158367753f, -0.245672479f, -0.342147171f}, {-0.244212911f, 0.34371835f, -0.157218829f},
    {0.180355191f, -0.214546993f, 0.352053404f}, {0.0239383467f, 0.334116787f, 0.300487816f},
    {0.418746382f, -0.16324538f, -0.0224144626f}, {0.165187955f, 0.403080016f, 0.112869069f},
    {-0.147932857f, 0.0651311129f, -0.419968814f}, {0.303774774f, -0.219051436f, -0.249474153f},
    {-0.337773323f, -0.0494949669f, 0.293188393f}, {-0.0862936676f, -0.408671081f, -0.167455509f},
    {-0.113007873f, -0.407343805f, 0.154273257f}, {0.337759763f, 0.18429324f, -0.233354568f},
    {-0.0996234119f, 0.356382042f, 0.25606057f}, {0.240048483f, 0.379959315f, 0.0225309897f},
    {-0.260322899f, 0.365908951f, -0.0290278364f}, {-0.039839182f, 0.224728584f, 0.387827158f},
    {0.428205937f, 0.125059754f, -0.0591584742f}, {-0.29563275f, -0.328142107f, -0.0861628577f},
    {0.122225493f, -0.41091013f, 0.136798367f}, {-0.182314709f, -0.387345076f, 0.138654768f},
    {0.0206376966f, 0.448910326f, 0.0235290304f}, {0.312810004f, -0.0161935184f, 0.323090822f},
    {-0.24375096f, 0.309087902f, -0.218059957f}, {0.0435604788f, 0.153131083f, -0.420895904f},
    {0.409180433f, 0.186102882f, 0.0209069215f}, {0.357391804f, 0.0808647871f, 0.261212528f},
    {-0.319254845f, -0.224131912f, -0.224368542f}, {-0.412217021f, 0.13961859f, 0.114384301f},
    {-0.433706015f, 0.103297271f, 0.0610635802f}, {0.339837223f, -0.225795671f, 0.189807743f},
    {-0.0449391641f, 0.402564168f, -0.196016744f}, {0.425957173f, 0.023815047f, 0.143154889f},
    {0.0912160575f, 0.336353451f, 0.284685791f}, {0.0897660255f, -0.376359224f, 0.229773358f},
    {0.194096372f, -0.217440516f, -0.342850149f}, {0.426779777f, 0.13900511f, 0.0321961753f},
    {0.291625351f, -0.182648674f, -0.289989859f}, {-0.23568587f, 0.349351645f, -0.157815054f},
    {-0.350663334f, 0.118885696f, 0.255736977f}, {0.190547734f, -0.406422794f, 0.0318132192f},
    {-0.282283455f, -0.132534981f, -0.324423373f}, {0.280022651f, 0.0498867333f, -0.348709941f},
    {0.449398905f, -0.00945680682f, 0.0212413594f}, {-0.400398642f, -0.051627744f, -0.198785082f},
    {-0.410943955f, -0.174268022f, 0.0570589751f}, {-0.287588924f, 0.231904805f, 0.256929517f},
    {0.280324221f, -0.347652495f, 0.0552817918f}, {-0.0490211286f, -0.226079866f, -0.385985523f},
    {0.27802664f, -0.319507211f, -0.152040526f}, {-0.442502856f, -0.0110635459f, 0.0810482278f},
    {-0.177141726f, -0.134009019f, 0.391359657f}, {-0.432893693f, -0.0907397419f, 0.0828815997f},
    {-0.11389716f, 0.434561908f, 0.0261415783f}, {0.195624501f, -0.0250787754f, -0.404477566f},
    {-0.150147647f, -0.375173002f, -0.197992161f}, {-0.060690593f, 0.279731572f, 0.347227454f},
    {0.31306234f, -0.182914689f, 0.266522408f}, {-0.174380988f, 0.408203959f, -0.0738971829f},
    {0.0906353891f, 0.0209783707f, 0.440278471f}, {0.0539155342f, -0.389713019f, 0.218441933f},
    {0.449287772f, -0.0201329086f, 0.0153347282f}, {0.19757089f, 0.14598611f, -0.377032876f},
    {-0.389620006f, -0.224235654f, -0.0203620568f}, {-0.0166613832f, -0.0391479954f, -0.447984189f},
    {0.263242751f, 0.348939121f, -0.106980167f}, {0.00905152969f, -0.0169282965f, 0.449590385f},
    {0.370574087f, -0.0950396582f, -0.236943692f}, {0.309278309f, 0.0546460412f, -0.322274327f},
    {-0.336400598f, 0.229623258f, -0.19133167f}, {0.0264579114f, -0.448552966f, 0.0244992692f},
    {0.133946329f, -0.286557108f, -0.320067823f}, {0.0476640612f, 0.0835505873f, -0.439599186f},
    {-0.372709662f, 0.251571357f, 0.017302243f}, {0.106869966f, 0.4340159f, 0.0520480946f},
    {-0.129013374f, 0.154880628f, 0.402327657f}, {-0.270126164f, 0.223655805f, 0.281975061f},
    {-0.161890686f, 0.390209466f, 0.155009627f}, {0.0679092035f, 0.0934831202f, -0.43491292f},
    {0.178596064f, -0.412707806f, -0.0166047029f}, {0.0932053253f, -0.347537756f, 0.270241141f},
    {0.0197058171f, 0.077054508f, -0.442915648f}, {0.0893142f, 0.276228368f, -0.343832612f},
    {0.296651661f, -0.178362086f, 0.287549585f}, {-0.410806149f, 0.103908643f, -0.151463836f},
    {-0.105662227f, 0.265918374f, 0.347308099f}, {-0.19504568f, 0.403560162f, -0.0399548113f},
    {-0.286123574f, 0.342560798f, -0.0573185086f}, {0.0263788551f, 0.441263229f, 0.084207572f},
    {0.4068802f, -0.188047916f, 0.0398307443f}, {0.15503855f, -0.416466355f, -0.0708436593f},
    {-0.341710925f, 0.0187833309f, -0.292199969f}, {-0.317910433f, -0.236713797f, -0.213071659f},
    {-0.448588073f, 0.00495023374f, 0.035273537f}, {0.226068512f, 0.388896167f, 0.0123613263f},
    {0.32729277f, 0.118393585f, -0.285240978f}, {-0.248240143f, 0.374949932f, -0.0170114916f},
    {0.0667107478f, 0.13550882f, 0.423895091f}, {-0.221902058f, 0.2849195f, -0.268477857f},
    {-0.0721757859f, -0.352249116f, 0.270575732f}, {0.417066127f, 0.142680407f, -0.0905436203f},
    {-0.110742882f, 0.255840302f, 0.353244603f}, {0.211705327f, 0.341495842f, 0.202636227f},
    {-0.0692957342f, 0.437225848f, -0.0808186829f}, {0.327198595f, 0.305027574f, -0.0489822328f},
    {0.162806243f, 0.328756481f, 0.260601819f}, {-0.160802558f, 0.395632058f, 0.141837284f},
    {0.315112293f, -0.303382844f, -0.105655536f}, {0.0845732018f, -0.441891968f, 0.00888082758f},
    {0.219476536f, -0.266311914f, -0.288804471f}, {0.354760915f, -0.0638230368f, -0.269390613f},
    {0.0499005429f, 0.306460291f, 0.325717717f}, {-0.249533936f, -0.304520071f, -0.217945755f},
    {-0.163001299f, -0.178318381f, -0.379648685f}, {0.241484687f, 0.23884961f, 0.295188099f},
    {-0.430489659f, -0.130231783f, -0.014776173f}, {0.271826357f, 0.358609498f, 0.00310596172f},
    {-0.00998711959f, -0.0135989832f, -0.449683577f}, {0.0760554522f, 0.112470768f, 0.429029018f},
    {-0.180567414f, 0.344424933f, -0.226421893f}, {0.271003574f, 0.127971768f, 0.335678846f},
    {-0.266974151f, -0.0584730245f, 0.357499242f}, {-0.180331573f, -0.341502458f, -0.230990455f},
    {-0.249765381f, 0.269806266f, -0.259464502f}, {0.187065601f, -0.09327773f, 0.398504376f},
    {0.144284159f, 0.245899379f, 0.348160267f}, {0.0974459797f, -0.0652544424f, 0.434449226f},
    {0.203106686f, -0.150966167f, 0.372097969f}, {0.288935781f, -0.204276636f, -0.278005719f},
    {-0.0518769845f, 0.324974239f, 0.306921035f}, {-0.330648988f, 0.271607637f, -0.139285773f},
    {0.125714019f, -0.323936164f, -0.285939395f}, {-0.352432549f, -0.275595844f, 0.048355218f},
    {-0.172548205f, -0.0244259145f, -0.414886117f}, {0.175696373f, 0.326614648f, 0.254860073f},
    {-0.445061177f, -0.0489847325f, 0.0449561477f}, {0.218541756f, -0.126385868f, 0.372513235f},
    {-0.277702391f, -0.0766552836f, 0.345695466f}, {-0.316431522f, -0.104326643f, 0.30246827f},
    {0.253490776f, 0.152817398f, 0.338953197f}, {0.394813716f, 0.104226254f, 0.189100549f},
    {0.0504696518f, 0.120193839f, -0.430704385f}, {-0.179792985f, 0.397872061f, 0.108960107f},
    {0.0817354918f, 0.287189186f, 0.336662561f}, {0.277200729f, 0.348346233f, -0.0656859875f},
    {0.191539735f, -0.20642139f, 0.351002485f}, {-0.0594793633f, -0.44545278f, -0.0231092423f},
    {0.374239862f, 0.249123976f, 0.0195391178f}, {0.0689428002f, -0.443363905f, -0.0342833586f},
    {0.19150795f, 0.32615909f, -0.243813351f}, {0.361013383f, -0.181176573f, -0.198354185f},
    {-0.372619271f, 0.0689458102f, -0.242696002f}, {0.12852256f, 0.0136816641f, 0.431039155f},
    {-0.0455332622f, -0.211824268f, 0.394407421f}, {-0.111049205f, 0.380486757f, -0.21306783f},
    {0.34649685f, 0.129830793f, 0.256093532f}, {0.408151478f, -0.189226657f, 0.0102781765f},
    {0.0585362129f, -0.392755449f, 0.211699501f}, {0.310005426f, 0.324432224f, -0.0337693878f},
    {-0.356654465f, -0.272193193f, -0.0347628444f}, {0.449231952f, -0.0198120382f, 0.0172664821f},
    {-0.179134995f, 0.412269592f, 0.0210817065f}, {0.215821594f, 0.144517943f, -0.367471904f},
    {0.15530844f, 0.12661472f, -0.402924299f}, {0.0739641115f, -0.417839766f, -0.149797335f},
    {-0.199715018f, -0.0254708063f, 0.402448952f}, {-0.140905023f, 0.40286991f, 0.142623991f},
    {-0.151708424f, -0.28028217f, -0.31768927f}, {-0.015485133f, 0.449173808f, 0.0224296506f},
    {0.138785705f, 0.343008399f, 0.256093264f}, {-0.164298564f, 0.15807718f, 0.387965977f},
    {0.221758172f, -0.247686714f, -0.303273171f}, {0.39330259f, -0.0506152958f, -0.21272324f},
    {0.211558208f, 0.312339604f, -0.245330587f}, {0.447979003f, 0.0396288671f, 0.0156320166f},
    {0.00808148924f, 0.201487064f, -0.402290523f}, {-0.419891238f, 0.0952756032f, 0.130820125f},
    {0.326771826f, 0.262642831f, 0.163520411f}, {0.173670262f, 0.323087126f, -0.260678649f},
    {0.030033337f, 0.166869804f, -0.416836262f}, {0.160096496f, -0.173182994f, 0.383245051f},
    {-0.0565494336f, -0.255021602f, -0.366423458f}, {0.316185296f, -0.11094518f, 0.300363183f},
    {0.42360881f, 0.0780358016f, 0.130253524f}, {-0.226588383f, -0.378993064f, -0.0867292061f},
    {-0.171163857f, 0.0765944347f, 0.409067512f}, {-0.23479028f, -0.346420914f, -0.165426925f},
    {-0.133232221f, -0.399175733f, -0.159398571f}, {0.0381377786f, 0.359820396f, -0.267534643f},
    {0.417502403f, -0.123312108f, 0.113955535f}, {0.262234092f, -0.363032222f, -0.0440555364f},
    {0.275848925f, 0.12057399f, 0.334468663f}, {0.0568678193f, -0.438355178f, 0.08432547f},
    {0.296120644f, -0.0653274879f, -0.332482904f}, {-0.364236414f, -0.0423741415f, 0.260837644f},
    {0.263725936f, -0.353880376f, -0.0878482983f}, {0.276794553f, -0.193089291f, -0.297659725f},
    {-0.401620418f, 0.184510931f, 0.0845975801f}, {-0.243449852f, 0.236339837f, -0.295593739f},
    {-0.15324153f, 0.419523716f, -0.0549262874f}, {0.0537511408f, 0.414732873f, 0.166154936f},
    {0.249964729f, 0.194856673f, 0.319450319f}, {0.0510307215f, 0.147380635f, -0.422107577f},
    {0.0506320223f, 0.38608247f, 0.225558698f}, {0.327006012f, 0.301273435f, -0.0692920387f},
    {0.0434223711f, -0.416069001f, 0.165834516f}, {-0.401167601f, -0.203129724f, 0.0174032114f},
    {-0.145306259f, 0.0606014766f, -0.421560854f}, {0.272238433f, 0.224672645f, -0.279120833f},
    {-0.0505400337f, 0.199927002f, 0.399968624f}, {-0.10494452f, -0.320038766f, -0.298432291f},
    {-0.127210215f, 0.143485069f, 0.407099009f}, {-0.0670771822f, 0.368053168f, -0.250075012f},
    {0.43263036f, 0.119995184f, -0.0305306576f}, {-0.0994023755f, -0.324984789f, 0.294964522f},
    {-0.35703215f, 0.271569759f, 0.0357480049f}, {-0.157708302f, -0.387324005f, 0.166157171f},
    {-0.236615211f, 0.0153358057f, -0.382463157f}, {-0.128938541f, -0.430111617f, -0.0296454448f},
    {-0.189166754f, 0.278040379f, 0.299014181f}, {0.139873877f, -0.425046116f, -0.0476559624f},
    {-0.313541025f, -0.28801167f, 0.145743966f}, {0.080217883f, -0.352097362f, 0.268500537f},
    {-0.419228822f, 0.0612195283f, -0.151655406f}, {0.0377726816f, -0.405665576f, -0.191072389f},
    {-0.377230495f, 0.235962898f, 0.0672210604f}, {-0.122743145f, -0.313894928f, -0.298167914f},
    {-0.205263957f, -0.345553428f, 0.202384606f}, {0.190966874f, 0.237796515f, -0.330884367f},
    {-0.027784897f, 0.0977898538f, -0.438366443f}, {0.168905392f, -0.326983154f, 0.258945942f},
    {0.188640982f, 0.225394279f, -0.340752095f}, {0.112718709f, 0.207501248f, -0.383063614f},
    {0.0376200154f, -0.222727209f, -0.389200896f}, {0.401897788f, -0.18726413f, 0.0768786073f},
};

struct Grad3 {
  float x, y, z;
};
// Each vector points from a cube's centre to the middle of one of its 12 edges. The count must
// match the modulus used for permutationMod12, whose entries index this table unchecked.
constexpr Grad3 kGradients[12] = {{1, 1, 0},  {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1},
                                  {1, 0, -1}, {-1, 0, -1}, {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}};

// The simplex kernel's skew and unskew factors. They undo each other: (0.5, 0.5, 0.5) has the sum
// 1.5, so skewing adds 0.5 and gives (1, 1, 1); unskewing subtracts 3 / 6 and gives 0.5 again.
constexpr float kF3 = 1.0f / 3.0f;
constexpr float kG3 = 1.0f / 6.0f;

// Truncation toward zero, saturating at +-2^29 (NaN gives 0): far or broken
// query points stay defined, and so do the cell sums and neighbours built on
// the result. (Float spacing there is already 64 noise cells.)
constexpr float kCellLimit = 536870912.0f;
int32_t Trunc(float v) {
  // Only NaN differs from itself. The test has to come before the clamp, which would hand NaN on
  // to the integer cast, where the conversion is undefined.
  if (!(v == v)) return 0;
  return int32_t(std::clamp(v, -kCellLimit, kCellLimit));
}
// floor': truncation, minus one for every negative value (also whole ones).
int32_t FastFloor(float v) { return v >= 0 ? Trunc(v) : Trunc(v) - 1; }
// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3, while -0.3 becomes -0.8 and truncates
// to 0.
int32_t FastRound(float v) { return v >= 0 ? Trunc(v + 0.5f) : Trunc(v - 0.5f); }
float Lerp(float a, float b, float t) { return a + (b - a) * t; }
float Dot(const Grad3& g, float x, float y, float z) { return g.x * x + g.y * y + g.z * z; }

}  // namespace

// Both accessors return views of constants with static storage, so the spans stay valid for the
// whole run and callers own nothing.
std::span<const float, 256> NoiseValueTable() { return kValues; }
std::span<const NoiseOffset, 256> NoiseCellOffsets() { return std::span<const NoiseOffset, 256>(kCellOffsets); }

float NoiseHash(int32_t a, int32_t b, int32_t c, int32_t s) {
  // Wrapping 32-bit arithmetic, done unsigned.
  uint32_t n = uint32_t(a) * 1619u + uint32_t(b) * 31337u + uint32_t(c) * 6971u + uint32_t(s);
  // Drops the top bit, so the value fits a non-negative 32-bit signed integer.
  n &= 0x7fffffffu;
  n ^= n >> 13;  // n is not negative: the arithmetic and the logical shift agree
  uint32_t m = n * (n * n * 60493u + 19990303u) - 771171059u;
  // The mask keeps m within 0 to 2147483647, so the cast below cannot turn negative. Subtracting
  // the middle and scaling then gives about -1 for m = 0 and about 0.9997 for the largest m.
  m &= 0x7fffffffu;
  return float(int32_t(m) - 1073891824) * 9.311925e-10f;
}

FastNoise::FastNoise(int32_t s) {
  SetSeed(s);
  // Uses the gain and octave count the object holds at this moment; values assigned after
  // construction need another call.
  UpdateFractalBounding();
}

void FastNoise::SetSeed(int32_t s) {
  seed = s;
  // The standard fixes this generator's sequence, and the shuffle below does its own range
  // reduction instead of using a library distribution, whose results may differ between libraries.
  // A seed therefore gives the same tables with each standard library.
  std::mt19937 gen{uint32_t(s)};
  for (int j = 0; j < 256; ++j) permutation[size_t(j)] = uint8_t(j);
  // Each step picks among the entries not yet placed (j to 255), so the
  // first half is a true permutation and nothing reads the second half
  // before it is written.
  for (uint32_t j = 0; j < 256; ++j) {
    const uint32_t n = 256 - j;
    uint32_t u;
    // Redraws values from the last, incomplete block of n, which would make the low remainders
    // more likely. For n = 255, 4294967295 / 255 is exactly 16843009, so only u = 4294967295 is
    // redrawn. For n = 256 the second test holds, as the blocks fill the 32-bit range evenly, and
    // nothing is redrawn.
    do {
      u = gen();
    } while (!(u / n < 4294967295u / n || 4294967295u % n == n - 1));
    // k lies between j and 255. It may equal j, in which case the swap below leaves the entry
    // where it is.
    const uint32_t k = j + u % n;
    const uint8_t a = permutation[j], b = permutation[k];
    // Later steps pick only from positions after j, so this entry is final and can be mirrored at
    // once. The mirror lets the index functions add two values of up to 255 each, at most 510,
    // without wrapping the sum.
    permutation[j] = permutation[j + 256] = b;
    permutation[k] = a;
    // As 256 is 21 * 12 + 4, the remainders 0 to 3 occur 22 times each and the others 21 times, so
    // the gradients are picked almost evenly.
    permutationMod12[j] = permutationMod12[j + 256] = uint8_t(b % 12);
  }
}

void FastNoise::UpdateFractalBounding() {
  // Adds up the octaves' amplitudes: 1, gain, gain squared and so on. With a gain of 0.5 and three
  // octaves the total is 1.75 and the scale about 0.571. With one octave or fewer the loop does
  // not run and the scale is 1.
  float amp = gain, total = 1.0f;
  for (int32_t i = 1; i < octaves; ++i) {
    total += amp;
    amp *= gain;
  }
  fractalBounding = 1.0f / total;
}

int32_t FastNoise::Index256(int32_t offset, int32_t x, int32_t y, int32_t z) const {
  // Hashes one axis at a time, each result shifting the next lookup, so swapping the axes
  // generally gives another entry. The masks also bring negative cells into range (-1 becomes
  // 255), and the pattern therefore repeats every 256 cells along each axis. The offset must be
  // between 0 and 255, which the kernels ensure by taking it as a uint8_t.
  return permutation[size_t((x & 255) + permutation[size_t((y & 255) + permutation[size_t((z & 255) + offset)])])];
}

int32_t FastNoise::Index12(int32_t offset, int32_t x, int32_t y, int32_t z) const {
  // Only the outermost lookup differs from Index256: it reads the table of remainders, so the
  // result is 0 to 11 and can index the gradients directly.
  return permutationMod12[size_t((x & 255) + permutation[size_t((y & 255) + permutation[size_t((z & 255) + offset)])])];
}

// Reshapes the position within a cell before blending. Hermite has zero slope at both ends, which
// hides creases at cell borders, and Quintic has zero curvature there as well. At t = 0.25 the
// three give 0.25, 0.15625 and about 0.104. An unknown setting gives 0, so a blend then returns
// its first value.
float FastNoise::Curve(float t) const {
  switch (interpolation) {
    case Linear: return t;
    case Hermite: return t * t * (3 - 2 * t);
    case Quintic: return t * t * t * (t * (t * 6 - 15) + 10);
    default: return 0.0f;
  }
}

float FastNoise::ValueKernel(uint8_t offset, float x, float y, float z) const {
  // For a negative whole coordinate FastFloor goes one cell lower: x = -2 gives x0 = -3 and a
  // fraction of 1. The blend then takes its value wholly from x1 = -2, the same lattice point, so
  // the result is still right.
  const int32_t x0 = FastFloor(x), y0 = FastFloor(y), z0 = FastFloor(z);
  const int32_t x1 = x0 + 1, y1 = y0 + 1, z1 = z0 + 1;
  const float tx = Curve(x - float(x0)), ty = Curve(y - float(y0)), tz = Curve(z - float(z0));
  // A corner's value depends only on its lattice coordinates and the offset. Neighbouring cells
  // therefore read equal values at the corners they share, and the noise has no jumps between
  // them.
  const auto c = [&](int32_t i, int32_t j, int32_t k) { return kValues[size_t(Index256(offset, i, j, k))]; };
  // Blends along x, then y, on the cell's lower z face; the next line does the same on the upper
  // face, and the last blend joins the two along z.
  const float a = Lerp(Lerp(c(x0, y0, z0), c(x1, y0, z0), tx), Lerp(c(x0, y1, z0), c(x1, y1, z0), tx), ty);
  const float b = Lerp(Lerp(c(x0, y0, z1), c(x1, y0, z1), tx), Lerp(c(x0, y1, z1), c(x1, y1, z1), tx), ty);
  return Lerp(a, b, tz);
}

// Blends as ValueKernel does, but each corner contributes the dot product of its gradient with the
// vector from that corner to the point. At a lattice point that vector is zero for the one corner
// that carries weight, so the result there is 0.
float FastNoise::GradientKernel(uint8_t offset, float x, float y, float z) const {
  const int32_t x0 = FastFloor(x), y0 = FastFloor(y), z0 = FastFloor(z);
  const int32_t x1 = x0 + 1, y1 = y0 + 1, z1 = z0 + 1;
  const float tx = Curve(x - float(x0)), ty = Curve(y - float(y0)), tz = Curve(z - float(z0));
  const float dx0 = x - float(x0), dy0 = y - float(y0), dz0 = z - float(z0);
  // The far corners lie one unit further along each axis, so the vectors from them are the near
  // ones minus one.
  const float dx1 = dx0 - 1, dy1 = dy0 - 1, dz1 = dz0 - 1;
  const auto c = [&](int32_t i, int32_t j, int32_t k, float dx, float dy, float dz) {
    return Dot(kGradients[Index12(offset, i, j, k)], dx, dy, dz);
  };
  const float a = Lerp(Lerp(c(x0, y0, z0, dx0, dy0, dz0), c(x1, y0, z0, dx1, dy0, dz0), tx),
                       Lerp(c(x0, y1, z0, dx0, dy1, dz0), c(x1, y1, z0, dx1, dy1, dz0), tx), ty);
  const float b = Lerp(Lerp(c(x0, y0, z1, dx0, dy0, dz1), c(x1, y0, z1, dx1, dy0, dz1), tx),
                       Lerp(c(x0, y1, z1, dx0, dy1, dz1), c(x1, y1, z1, dx1, dy1, dz1), tx), ty);
  return Lerp(a, b, tz);
}

float FastNoise::SimplexKernel(uint8_t offset, float x, float y, float z) const {
  // Skews the point so that the simplex grid lines up with whole cubes; flooring the skewed
  // coordinates then finds the cube that holds it.
  const float s = (x + y + z) * kF3;
  const int32_t i = FastFloor(x + s), j = FastFloor(y + s), k = FastFloor(z + s);
  const float t = float(i + j + k) * kG3;
  // The cube's origin is unskewed by t before it is subtracted, so x0, y0 and z0 are offsets in
  // the original space, where distances are measured.
  const float x0 = x - (float(i) - t), y0 = y - (float(j) - t), z0 = z - (float(k) - t);
  int32_t i1, j1, k1, i2, j2, k2;
  // The order of the three offsets tells which of the cube's six tetrahedra holds the point. The
  // first step goes along the largest offset, the second adds the next largest, and the last
  // corner is always (1, 1, 1). For offsets (0.3, 0.1, 0.2) the steps are (1, 0, 0) and (1, 0, 1).
  if (x0 >= y0) {
    if (y0 >= z0) {
      i1 = 1; j1 = 0; k1 = 0; i2 = 1; j2 = 1; k2 = 0;
    } else if (x0 >= z0) {
      i1 = 1; j1 = 0; k1 = 0; i2 = 1; j2 = 0; k2 = 1;
    } else {
      i1 = 0; j1 = 0; k1 = 1; i2 = 1; j2 = 0; k2 = 1;
    }
  } else {
    if (y0 < z0) {
      i1 = 0; j1 = 0; k1 = 1; i2 = 0; j2 = 1; k2 = 1;
    } else if (x0 < z0) {
      i1 = 0; j1 = 1; k1 = 0; i2 = 0; j2 = 1; k2 = 1;
    } else {
      i1 = 0; j1 = 1; k1 = 0; i2 = 1; j2 = 1; k2 = 0;
    }
  }
  // A step along the skewed grid is shorter in the original space: after one, two or three unit
  // steps the unskewing gives back 1/6, 2/6 or 3/6 on each axis. That is why kG3, kF3 (used here
  // as 2/6) and 0.5 are added in turn.
  const float x1 = x0 - float(i1) + kG3, y1 = y0 - float(j1) + kG3, z1 = z0 - float(k1) + kG3;
  const float x2 = x0 - float(i2) + kF3, y2 = y0 - float(j2) + kF3, z2 = z0 - float(k2) + kF3;
  const float x3 = x0 - 1 + 0.5f, y3 = y0 - 1 + 0.5f, z3 = z0 - 1 + 0.5f;
  const auto corner = [&](float dx, float dy, float dz, int32_t ci, int32_t cj, int32_t ck) {
    const float a = 0.6f - dx * dx - dy * dy - dz * dz;
    // Corners whose squared distance exceeds 0.6 contribute nothing. The test cannot be left out:
    // the fourth power below is even, so a negative value would come back as a positive weight.
    if (a < 0) return 0.0f;
    return a * a * a * a * Dot(kGradients[Index12(offset, ci, cj, ck)], dx, dy, dz);
  };
  const float n0 = corner(x0, y0, z0, i, j, k);
  const float n1 = corner(x1, y1, z1, i + i1, j + j1, k + k1);
  const float n2 = corner(x2, y2, z2, i + i2, j + j2, k + k2);
  const float n3 = corner(x3, y3, z3, i + 1, j + 1, k + 1);
  // The falloff is at most 0.6 to the fourth power, about 0.13, so the raw sum is small and is
  // scaled up here.
  return 32 * (n0 + n1 + n2 + n3);
}

float FastNoise::Fractal(float (FastNoise::*kernel)(uint8_t, float, float, float) const, float x, float y,
                         float z) const {
  // Octave m's offset is permutation entry m; past the table (the octave
  // count is not bounded) the mirrored halves give the entry of m mod 256.
  const auto octave = [&](int32_t m) { return (this->*kernel)(permutation[size_t(m) & 255], x, y, z); };
  // The octave lambda captures x, y and z by reference, so each case must scale them before
  // calling it for the next octave. Octave 0 is evaluated whatever the octave count, even when it
  // is zero or negative.
  float amp = 1.0f;
  switch (fractalType) {
    // Plain weighted sum. With a gain of 0.5, two octaves and kernel values 0.6 and 0.4, it is
    // (0.6 + 0.2) / 1.5, about 0.533.
    case FBM: {
      float sum = octave(0);
      for (int32_t m = 1; m < octaves; ++m) {
        x *= lacunarity; y *= lacunarity; z *= lacunarity;
        amp *= gain;
        sum += octave(m) * amp;
      }
      return sum * fractalBounding;
    }
    // Folding the kernel value at zero and stretching it maps 0 to -1 and both 1 and -1 to 1,
    // which leaves sharp valleys where the kernel changes sign.
    case Billow: {
      float sum = std::fabs(octave(0)) * 2 - 1;
      for (int32_t m = 1; m < octaves; ++m) {
        x *= lacunarity; y *= lacunarity; z *= lacunarity;
        amp *= gain;
        sum += (std::fabs(octave(m)) * 2 - 1) * amp;
      }
      return sum * fractalBounding;
    }
    // The fold is turned over, so ridges peak where the kernel crosses zero, and later octaves are
    // subtracted from the first. Unlike the two cases above, the result is not multiplied by
    // fractalBounding: with two octaves, a gain of 0.5 and kernel values within -1 to 1, it runs
    // from -0.5 to 1.
    case RigidMulti: {
      float sum = 1 - std::fabs(octave(0));
      for (int32_t m = 1; m < octaves; ++m) {
        x *= lacunarity; y *= lacunarity; z *= lacunarity;
        amp *= gain;
        sum -= (1 - std::fabs(octave(m))) * amp;
      }
      return sum;
    }
    default:
      return 0.0f;
  }
}

// The 27 cells around the point's nearest lattice point, each with the
// distance to its feature point: visit(cell x, y, z, distance).
template <typename Visit>
void FastNoise::VisitCells(float x, float y, float z, Visit&& visit) const {
  // With an unknown distance function no cell is visited, and the callers keep the starting values
  // of their distances.
  if (distanceFunction < Euclidean || distanceFunction > Natural) return;
  // Rounds instead of flooring because a feature point is its lattice point plus a short offset,
  // so the search has to be centred on the nearest lattice point. For x = 2.7 the cells 2, 3 and 4
  // are visited.
  const int32_t xr = FastRound(x), yr = FastRound(y), zr = FastRound(z);
  for (int32_t xi = xr - 1; xi <= xr + 1; ++xi)
    for (int32_t yi = yr - 1; yi <= yr + 1; ++yi)
      for (int32_t zi = zr - 1; zi <= zr + 1; ++zi) {
        // Offset 0 is used for each cell; CellularKernel repeats this lookup to find the winning
        // feature point again, so the two must stay alike.
        const NoiseOffset& o = kCellOffsets[Index256(0, xi, yi, zi)];
        const float vx = float(xi) - x + o.x, vy = float(yi) - y + o.y, vz = float(zi) - z + o.z;
        // The squared length, with no root taken. This does not change which point is nearest, but
        // the returned distances are squares too. For the vector (0.3, 0.4, 0) the Euclidean
        // setting gives 0.25, Manhattan 0.7, and the remaining one their sum, 0.95.
        const float euclid = vx * vx + vy * vy + vz * vz;
        const float manhattan = std::fabs(vx) + std::fabs(vy) + std::fabs(vz);
        visit(xi, yi, zi,
              distanceFunction == Euclidean ? euclid : distanceFunction == Manhattan ? manhattan : euclid + manhattan);
      }
}

float FastNoise::CellularKernel(float x, float y, float z) const {
  float d1 = 999999;
  int32_t xc = 0, yc = 0, zc = 0;
  VisitCells(x, y, z, [&](int32_t xi, int32_t yi, int32_t zi, float d) {
    // The strict comparison lets the first cell visited win a tie, so the result depends on the
    // visiting order, with z running fastest.
    if (d < d1) {
      d1 = d;
      xc = xi; yc = yi; zc = zi;
    }
  });
  switch (returnType) {
    // The hash gets 0 instead of the seed. The seed still matters through the permutation, which
    // places the feature points and so decides which cell is nearest.
    case CellValue: return NoiseHash(xc, yc, zc, 0);
    case NoiseLookUp: {
      if (!lookupNoise) return 0.0f;
      const NoiseOffset& o = kCellOffsets[Index256(0, xc, yc, zc)];
      // Samples the other noise at the feature point, not at the query point, so the whole region
      // nearest to that feature point gets one value. The coordinates are already scaled by this
      // object's frequency, and GetNoise applies the lookup object's own on top.
      return lookupNoise->GetNoise(float(xc) + o.x, float(yc) + o.y, float(zc) + o.z);
    }
    // Shifted down by one, so a query exactly on a feature point gives -1.
    case Distance: return d1 - 1;
    default: return 0.0f;
  }
}

float FastNoise::CellularTwoKernel(float x, float y, float z) const {
  float d1 = 999999, d2 = 999999;
  VisitCells(x, y, z, [&](int32_t, int32_t, int32_t, float e) {
    // Keeps the two smallest distances, with d1 never above d2. The second must be updated first,
    // because it needs the old d1. From 0.5 and 0.9, a distance of 0.3 gives d2 = 0.5 and d1 =
    // 0.3, 0.7 gives d2 = 0.7 and leaves d1, and 1.2 changes neither.
    d2 = std::max(std::min(d2, e), d1);
    d1 = std::min(d1, e);
  });
  switch (returnType) {
    case Distance2: return d2 - 1;
    case Distance2Add: return d2 + d1 - 1;
    case Distance2Sub: return d2 - d1 - 1;
    case Distance2Mul: return d2 * d1 - 1;
    // The smaller distance is divided by the larger, so the quotient is at most 1 and the result
    // at most 0, reached where two feature points are equally near.
    case Distance2Div: return d1 / d2 - 1;
    default: return 0.0f;
  }
}

float FastNoise::GetNoise(float x, float y, float z) const {
  x *= frequency;
  y *= frequency;
  z *= frequency;
  switch (noiseType) {
    case ValueFractal: return Fractal(&FastNoise::ValueKernel, x, y, z);
    case GradientFractal: return Fractal(&FastNoise::GradientKernel, x, y, z);
    case SimplexFractal: return Fractal(&FastNoise::SimplexKernel, x, y, z);
    case Cellular:
      // Relies on the order of the enumerators: the return types from CellValue to Distance need
      // only the nearest cell. The others go to the second kernel, which gives 0 for a value it
      // does not know.
      if (returnType >= CellValue && returnType <= Distance) return CellularKernel(x, y, z);
      return CellularTwoKernel(x, y, z);
    // The single-layer types use permutation offset 0 and ignore the octaves, gain and lacunarity.
    case Value: return ValueKernel(0, x, y, z);
    case Gradient: return GradientKernel(0, x, y, z);
    case Simplex: return SimplexKernel(0, x, y, z);
    case WhiteNoise: {
      // Simple floats have only zeros in their low bits, and the hash's wrapping products carry
      // upwards only, so those bits would add nothing there. Folding the upper half into the lower
      // fixes that: 1.0f, with the bits 0x3F800000, becomes 0x3F803F80.
      const auto fold = [](float v) {
        const int32_t p = std::bit_cast<int32_t>(v);
        return p ^ (p >> 16);
      };
      // Here the seed enters the hash directly and the permutation is not used. The bits of the
      // scaled coordinates are hashed, so even the smallest change of the point gives an unrelated
      // value.
      return NoiseHash(fold(x), fold(y), fold(z), seed);
    }
    default: return 0.0f;
  }
}
