/*
 * Maps YouTube's built-in emote shortcodes to image asset ids through a table compiled into the
 * program, and builds the image address for an id. One constant table feeds the lookups: entries()
 * exposes its rows, and assetIdFor() searches a hash built from them on its first call. Getting an
 * image takes two steps: look up the id for a shortcode, then pass it to imageUrlFor(), which does
 * not check it against the table. Nothing here uses the network, and nothing changes once the hash
 * is built.
 */
#include "features/youtube/data/youtube_built_in_emote_catalog.h"

#include <QHash>

#include <array>

namespace {

// Each row pairs a shortcode, colons included, with the bare asset id. Scheme, host, slash and
// suffix are added by imageUrlFor(), so a row holding a full address would produce a broken one.
// The ids are case-sensitive text and must be copied exactly. to_array takes its length from the
// rows, so adding or removing one needs no count to be updated. Keep the shortcodes unique: for a
// repeated one the hash would keep only the last row, while entries() would still list both.
constexpr auto youTubeBuiltInEmoteRows = std::to_array<YouTubeBuiltInEmoteCatalog::Entry>({
    {u":hand-pink-waving:", u"KOxdr_z3A5h1Gb7kqnxqOCnbZrBmxI2B_tRQ453BhTWUhYAlpg5ZP8IKEBkcvRoY8grY91Q"},
    {u":face-blue-smiling:", u"cktIaPxFwnrPwn-alHvnvedHLUJwbHi8HCK3AgbHpphrMAW99qw0bDfxuZagSY5ieE9BBrA"},
    {u":face-red-droopy-eyes:", u"oih9s26MOYPWC_uL6tgaeOlXSGBv8MMoDrWzBt-80nEiVSL9nClgnuzUAKqkU9_TWygF6CI"},
    {u":face-purple-crying:", u"g6_km98AfdHbN43gvEuNdZ2I07MmzVpArLwEvNBwwPqpZYzszqhRzU_DXALl11TchX5_xFE"},
    {u":text-green-game-over:", u"cr36FHhSiMAJUSpO9XzjbOgxhtrdJNTVJUlMJeOOfLOFzKleAKT2SEkZwbqihBqfTXYCIg"},
    {u":person-turqouise-waving:", u"uNSzQ2M106OC1L3VGzrOsGNjopboOv-m1bnZKFGuh0DxcceSpYHhYbuyggcgnYyaF3o-AQ"},
    {u":face-green-smiling:", u"G061SAfXg2bmG1ZXbJsJzQJpN8qEf_W3f5cb5nwzBYIV58IpPf6H90lElDl85iti3HgoL3o"},
    {u":face-orange-frowning:", u"Ar8jaEIxzfiyYmB7ejDOHba2kUMdR37MHn_R39mtxqO5CD4aYGvjDFL22DW_Cka6LKzhGDk"},
    {u":eyes-purple-crying:", u"FrYgdeZPpvXs-6Mp305ZiimWJ0wV5bcVZctaUy80mnIdwe-P8HRGYAm0OyBtVx8EB9_Dxkc"},
    {u":face-fuchsia-wide-eyes:", u"zdcOC1SMmyXJOAddl9DYeEFN9YYcn5mHemJCdRFQMtDuS0V-IyE-5YjNUL1tduX1zs17tQ"},
    {u":cat-orange-whistling:", u"0ocqEmuhrKCK87_J21lBkvjW70wRGC32-Buwk6TP4352CgcNjL6ug8zcsel6JiPbE58xhq5g"},
    {u":face-blue-wide-eyes:", u"2Ht4KImoWDlCddiDQVuzSJwpEb59nZJ576ckfaMh57oqz2pUkkgVTXV8osqUOgFHZdUISJM"},
    {u":face-orange-raised-eyebrow:", u"JbCfmOgYI-mO17LPw8e_ycqbBGESL8AVP6i7ZsBOVLd3PEpgrfEuJ9rEGpP_unDcqgWSCg"},
    {u":face-fuchsia-tongue-out:", u"EURfJZi_heNulV3mfHzXBk8PIs9XmZ9lOOYi5za6wFMCGrps4i2BJX9j-H2gK6LIhW6h7sY"},
    {u":face-orange-biting-nails:", u"HmsXEgqUogkQOnL5LP_FdPit9Z909RJxby-uYcPxBLNhaPyqPTcGwvGaGPk2hzB_cC0hs_pV"},
    {u":face-red-heart-shape:", u"I0Mem9dU_IZ4a9cQPzR0pUJ8bH-882Eg0sDQjBmPcHA6Oq0uXOZcsjPvPbtormx91Ha2eRA"},
    {u":face-fuchsia-poop-shape:", u"_xlyzvSimqMzhdhODyqUBLXIGA6F_d5en2bq-AIfc6fc3M7tw2jucuXRIo5igcW3g9VVe3A"},
    {u":face-purple-wide-eyes:", u"5RDrtjmzRQKuVYE_FKPUHiGh7TNtX5eSNe6XzcSytMsHirXYKunxpyAsVacTFMg0jmUGhQ"},
    {u":glasses-purple-yellow-diamond:", u"EnDBiuksboKsLkxp_CqMWlTcZtlL77QBkbjz_rLedMSDzrHmy_6k44YWFy2rk4I0LG6K2KI"},
    {u":face-pink-tears:", u"RL5QHCNcO_Mc98SxFEblXZt9FNoh3bIgsjm0Kj8kmeQJWMeTu7JX_NpICJ6KKwKT0oVHhAA"},
    {u":body-blue-raised-arms:", u"2Jds3I9UKOfgjid97b_nlDU4X2t5MgjTof8yseCp7M-6ZhOhRkPGSPfYwmE9HjCibsfA1Uzo"},
    {u":hand-orange-covering-eyes:", u"y8ppa6GcJoRUdw7GwmjDmTAnSkeIkUptZMVQuFmFaTlF_CVIL7YP7hH7hd0TJbd8p9w67IM"},
    {u":trophy-yellow-smiling:", u"7tf3A_D48gBg9g2N0Rm6HWs2aqzshHU4CuVubTXVxh1BP7YDBRC6pLBoC-ibvr-zCl_Lgg"},
    {u":eyes-pink-heart-shape:", u"5vzlCQfQQdzsG7nlQzD8eNjtyLlnATwFwGvrMpC8dgLcosNhWLXu8NN9qIS3HZjJYd872dM"},
    {u":face-turquoise-covering-eyes:", u"H2HNPRO8f4SjMmPNh5fl10okSETW7dLTZtuE4jh9D6pSmaUiLfoZJ2oiY-qWU3Owfm1IsXg"},
    {u":hand-green-crystal-ball:", u"qZfJrWDEmR03FIak7PMNRNpMjNsCnOzD9PqK8mOpAp4Kacn_uXRNJNb99tE_1uyEbvgJReF2"},
    {u":face-turquoise-drinking-coffee:", u"myqoI1MgFUXQr5fuWTC9mz0BCfgf3F8GSDp06o1G7w6pTz48lwARjdG8vj0vMxADvbwA1dA"},
    {u":body-green-covering-eyes:", u"UR8ydcU3gz360bzDsprB6d1klFSQyVzgn-Fkgu13dIKPj3iS8OtG1bhBUXPdj9pMwtM00ro"},
    {u":goat-turquoise-white-horns:", u"jMnX4lu5GnjBRgiPtX5FwFmEyKTlWFrr5voz-Auko35oP0t3-zhPxR3PQMYa-7KhDeDtrv4"},
    {u":hand-purple-blue-peace:", u"-sC8wj6pThd7FNdslEoJlG4nB9SIbrJG3CRGh7-bNV0RVfcrJuwiWHoUZ6UmcVs7sQjxTg4"},
    {u":face-blue-question-mark:", u"Wx4PMqTwG3f4gtR7J9Go1s8uozzByGWLSXHzrh3166ixaYRinkH_F05lslfsRUsKRvHXrDk"},
    {u":face-blue-covering-eyes:", u"kj3IgbbR6u-mifDkBNWVcdOXC-ut-tiFbDpBMGVeW79c2c54n5vI-HNYCOC6XZ9Bzgupc10"},
    {u":face-purple-smiling-fangs:", u"k1vqi6xoHakGUfa0XuZYWHOv035807ARP-ZLwFmA-_NxENJMxsisb-kUgkSr96fj5baBOZE"},
    {u":face-purple-sweating:", u"tRnrCQtEKlTM9YLPo0vaxq9mDvlT0mhDld2KI7e_nDRbhta3ULKSoPVHZ1-bNlzQRANmH90"},
    {u":face-purple-smiling-tears:", u"MJV1k3J5s0hcUfuo78Y6MKi-apDY5NVDjO9Q7hL8fU4i0cIBgU-cU4rq4sHessJuvuGpDOjJ"},
    {u":face-blue-star-eyes:", u"m_ANavMhp6cQ1HzX0HCTgp_er_yO2UA28JPbi-0HElQgnQ4_q5RUhgwueTpH-st8L3MyTA"},
    {u":face-blue-heart-eyes:", u"M9tzKd64_r3hvgpTSgca7K3eBlGuyiqdzzhYPp7ullFAHMgeFoNLA0uQ1dGxj3fXgfcHW4w"},
    {u":face-blue-three-eyes:", u"nSQHitVplLe5uZC404dyAwv1f58S3PN-U_799fvFzq-6b3bv-MwENO-Zs1qQI4oEXCbOJg"},
    {u":face-blue-droopy-eyes:", u"hGPqMUCiXGt6zuX4dHy0HRZtQ-vZmOY8FM7NOHrJTta3UEJksBKjOcoE6ZUAW9sz7gIF_nk"},
    {u":planet-orange-purple-ring:", u"xkaLigm3P4_1g4X1JOtkymcC7snuJu_C5YwIFAyQlAXK093X0IUjaSTinMTLKeRZ6280jXg"},
    {u":face-turquoise-speaker-shape:", u"WTFFqm70DuMxSC6ezQ5Zs45GaWD85Xwrd9Sullxt54vErPUKb_o0NJQ4kna5m7rvjbRMgr3A"},
    {u":octopus-red-waving:", u"L9Wo5tLT_lRQX36iZO_fJqLJR4U74J77tJ6Dg-QmPmSC_zhVQ-NodMRc9T0ozwvRXRaT43o"},
    {u":pillow-turquoise-hot-chocolate:", u"cAR4cehRxbn6dPbxKIb-7ShDdWnMxbaBqy2CXzBW4aRL3IqXs3rxG0UdS7IU71OEU7LSd20q"},
    {u":hourglass-purple-sand-orange:", u"MFDLjasPt5cuSM_tK5Fnjaz_k08lKHdX_Mf7JkI6awaHriC3rGL7J_wHxyG6PPhJ8CJ6vsQ"},
    {u":fish-orange-wide-eyes:", u"iQLKgKs7qL3091VHgVgpaezc62uPewy50G_DoI0dMtVGmQEX5pflZrUxWfYGmRfzfUOOgJs"},
    {u":popcorn-yellow-striped-smile:", u"TW_GktV5uVYviPDtkCRCKRDrGlUc3sJ5OHO81uqdMaaHrIQ5-sXXwJfDI3FKPyv4xtGpOlg"},
    {u":penguin-blue-waving-tear:", u"p2u7dcfZau4_bMOMtN7Ma8mjHX_43jOjDwITf4U9adT44I-y-PT7ddwPKkfbW6Wx02BTpNoC"},
    {u":clock-turquoise-looking-up:", u"tDnDkDZykkJTrsWEJPlRF30rmbek2wcDcAIymruOvSLTsUFIZHoAiYTRe9OtO-80lDfFGvo"},
    {u":face-red-smiling-live:", u"14Pb--7rVcqnHvM7UlrYnV9Rm4J-uojX1B1kiXYvv1my-eyu77pIoPR5sH28-eNIFyLaQHs"},
    {u":hands-yellow-heart-red:", u"qWSu2zrgOKLKgt_E-XUP9e30aydT5aF3TnNjvfBL55cTu1clP8Eoh5exN3NDPEVPYmasmoA"},
    {u":volcano-green-lava-orange:", u"_IWOdMxapt6IBY5Cb6LFVkA3J77dGQ7P2fuvYYv1-ahigpVfBvkubOuGLSCyFJ7jvis-X8I"},
    {u":person-turquoise-waving-speech:", u"gafhCE49PH_9q-PuigZaDdU6zOKD6grfwEh1MM7fYVs7smAS_yhYCBipq8gEiW73E0apKTzi"},
    {u":face-orange-tv-shape:", u"EVK0ik6dL5mngojX9I9Juw4iFh053emP0wcUjZH0whC_LabPq-DZxN4Jg-tpMcEVfJ0QpcJ4"},
    {u":face-blue-spam-shape:", u"hpwvR5UgJtf0bGkUf8Rn-jTlD6DYZ8FPOFY7rhZZL-JHj_7OPDr7XUOesilRPxlf-aW42Zg"},
    {u":face-fuchsia-flower-shape:", u"o9kq4LQ0fE_x8yxj29ZeLFZiUFpHpL_k2OivHbjZbttzgQytU49Y8-VRhkOP18jgH1dQNSVz"},
    {u":person-blue-holding-pencil:", u"TKgph5IHIHL-A3fgkrGzmiNXzxJkibB4QWRcf_kcjIofhwcUK_pWGUFC4xPXoimmne3h8eQ"},
    {u":body-turquoise-yoga-pose:", u"GW3otW7CmWpuayb7Ddo0ux5c-OvmPZ2K3vaytJi8bHFjcn-ulT8vcHMNcqVqMp1j2lit2Vw"},
    {u":location-yellow-teal-bars:", u"YgeWJsRspSlAp3BIS5HMmwtpWtMi8DqLg9fH7DwUZaf5kG4yABfE1mObAvjCh0xKX_HoIR23"},
    {u":person-turquoise-writing-headphones:", u"DC4KrwzNkVxLZa2_KbKyjZTUyB9oIvH5JuEWAshsMv9Ctz4lEUVK0yX5PaMsTK3gGS-r9w"},
    {u":person-turquoise-wizard-wand:", u"OiZeNvmELg2PQKbT5UCS0xbmsGbqRBSbaRVSsKnRS9gvJPw7AzPp-3ysVffHFbSMqlWKeQ"},
    {u":person-blue-eating-spaghetti:", u"AXZ8POmCHoxXuBaRxX6-xlT5M-nJZmO1AeUNo0t4o7xxT2Da2oGy347sHpMM8shtUs7Xxh0"},
    {u":face-turquoise-music-note:", u"-K6oRITFKVU8V4FedrqXGkV_vTqUufVCQpBpyLK6w3chF4AS1kzT0JVfJxhtlfIAw5jrNco"},
    {u":person-pink-swaying-hair:", u"L8cwo8hEoVhB1k1TopQaeR7oPTn7Ypn5IOae5NACgQT0E9PNYkmuENzVqS7dk2bYRthNAkQ"},
    {u":person-blue-speaking-microphone:", u"FMaw3drKKGyc6dk3DvtHbkJ1Ki2uD0FLqSIiFDyuChc1lWcA9leahX3mCFMBIWviN2o8eyc"},
    {u":rocket-red-countdown-liftoff:", u"lQZFYAeWe5-SJ_fz6dCAFYz1MjBnEek8DvioGxhlj395UFTSSHqYAmfhJN2i0rz3fDD5DQ"},
    {u":face-purple-rain-drops:", u"woHW5Jl2RD0qxijnl_4vx4ZhP0Zp65D4Ve1DM_HrwJW-Kh6bQZoRjesGnEwjde8F4LynrQ"},
    {u":face-pink-drinking-tea:", u"WRLIgKpnClgYOZyAwnqP-Edrdxu6_N19qa8gsB9P_6snZJYIMu5YBJX8dlM81YG6H307KA"},
    {u":person-purple-stage-event:", u"YeVVscOyRcDJAhKo2bMwMz_B6127_7lojqafTZECTR9NSEunYO5zEi7R7RqxBD7LYLxfNnXe"},
    {u":face-purple-open-box:", u"7lJM2sLrozPtNLagPTcN0xlcStWpAuZEmO2f4Ej5kYgSp3woGdq3tWFrTH30S3mD2PyjlQ"},
    {u":person-yellow-podium-blue:", u"N28nFDm82F8kLPAa-jY_OySFsn3Ezs_2Bl5kdxC8Yxau5abkj_XZHYsS3uYKojs8qy8N-9w"},
    {u":baseball-white-cap-out:", u"8DaGaXfaBN0c-ZsZ-1WqPJ6H9TsJOlUUQQEoXvmdROphZE9vdRtN0867Gb2YZcm2x38E9Q"},
    {u":whistle-red-blow:", u"DBu1ZfPJTnX9S1RyKKdBY-X_CEmj7eF6Uzl71j5jVBz5y4k9JcKnoiFtImAbeu4u8M2X8tU"},
    {u":person-turquoise-crowd-surf:", u"Q0wFvHZ5h54xGSTo-JeGst6InRU3yR6NdBRoyowaqGY66LPzdcrV2t-wBN21kBIdb2TeNA"},
    {u":finger-red-number-one:", u"Hbk0wxBzPTBCDvD_y4qdcHL5_uu7SeOnaT2B7gl9GLB4u8Ecm9OaXCGSMMUBFeNGl5Q3fHJ2"},
    {u":text-yellow-goal:", u"tnHp8rHjXecGbGrWNcs7xss_aVReaYE6H-QWRCXYg_aaYszHXnbP_pVADnibUiimspLvgX0L"},
    {u":medal-yellow-first-red:", u"EEHiiIalCBKuWDPtNOjjvmEZ-KRkf5dlgmhe5rbLn8aZQl-pNz_paq5UjxNhCrI019TWOQ"},
    {u":person-blue-wheelchair-race:", u"ZepxPGk5TwzrKAP9LUkzmKmEkbaF5OttNyybwok6mJENw3p0lxDXkD1X2_rAwGcUM0L-D04"},
    {u":card-red-penalty:", u"uRDUMIeAHnNsaIaShtRkQ6hO0vycbNH_BQT7i3PWetFJb09q88RTjxwzToBy9Cez20D7hA"},
    {u":stopwatch-blue-hand-timer:", u"DCvefDAiskRfACgolTlvV1kMfiZVcG50UrmpnRrg3k0udFWG2Uo9zFMaJrJMSJYwcx6fMgk"},
    {u":yt:", u"IkpeJf1g9Lq0WNjvSa4XFq4LVNZ9IP5FKW8yywXb12djo1OGdJtziejNASITyq4L0itkMNw"},
    {u":oops:", u"PFoVIqIiFRS3aFf5-bt_tTC0WrDm_ylhF4BKKwgqAASNb7hVgx_adFP-XVhFiJLXdRK0EQ"},
    {u":buffering:", u"5gfMEfdqO9CiLwhN9Mq7VI6--T2QFp8AXNNy5Fo7btfY6fRKkThWq35SCZ6SPMVCjg-sUA"},
    {u":stayhome:", u"_1FGHypiub51kuTiNBX1a0H3NyFih3TnHX7bHU06j_ajTzT0OQfMLl9RI1SiQoxtgA2Grg"},
    {u":dothefive:", u"-nM0DOd49969h3GNcl705Ti1fIf1ZG_E3JxcOUVV-qPfCW6jY8xZ98caNLHkVSGRTSEb7Y9y"},
    {u":elbowbump:", u"2ou58X5XuhTrxjtIM2wew1f-HKRhN_T5SILQgHE-WD9dySzzJdGwL4R1gpKiJXcbtq6sjQ"},
    {u":goodvibes:", u"2CvFOwgKpL29mW_C51XvaWa7Eixtv-3tD1XvZa1_WemaDDL2AqevKbTZ1rdV0OWcnOZRag"},
    {u":thanksdoc:", u"bUnO_VwXW2hDf-Da8D64KKv6nBJDYUBuo13RrOg141g2da8pi9-KClJYlUDuqIwyPBfvOO8"},
    {u":videocall:", u"k5v_oxUzRWmTOXP0V6WJver6xdS1lyHMPcMTfxn23Md6rmixoR5RZUusFbZi1uZwjF__pv4"},
    {u":virtualhug:", u"U1TjOZlqtS58NGqQhE8VWDptPSrmJNkrbVRp_8jI4f84QqIGflq2Ibu7YmuOg5MmVYnpevc"},
    {u":yougotthis:", u"s3uOe4lUx3iPIt1h901SlMp_sKCTp3oOVj1JV8izBw_vDVLxFqk5dq-3NX-nK_gnUwVEXld3"},
    {u":sanitizer:", u"EJ_8vc4Gl-WxCWBurHwwWROAHrPzxgePodoNfkRY1U_I8L1O2zlqf7-wfUtTeyzq2qHNnocZ"},
    {u":takeout:", u"FizHI5IYMoNql9XeP7TV3E0ffOaNKTUSXbjtJe90e1OUODJfZbWU37VqBbTh-vpyFHlFIS0"},
    {u":hydrate:", u"tpgZgmhX8snKniye36mnrDVfTnlc44EK92EPeZ0m9M2EPizn1vKEGJzNYdp7KQy6iNZlYDc1"},
    {u":chillwcat:", u"y03dFcPc1B7CO20zgQYzhcRPka5Bhs6iSg57MaxJdhaLidFvvXBLf_i4_SHG7zJ_2VpBMNs"},
    {u":chillwdog:", u"Ir9mDxzUi0mbqyYdJ3N9Lq7bN5Xdt0Q7fEYFngN3GYAcJT_tccH1as1PKmInnpt2cbWOam4"},
    {u":elbowcough:", u"DTR9bZd1HOqpRJyz9TKiLb0cqe5Hb84Yi_79A6LWlN1tY-5kXqLDXRmtYVKE9rcqzEghmw"},
    {u":learning:", u"ZuBuz8GAQ6IEcQc7CoJL8IEBTYbXEvzhBeqy1AiytmhuAT0VHjpXEjd-A5GfR4zDin1L53Q"},
    {u":washhands:", u"qXUeUW0KpKBc9Z3AqUqr_0B7HbW1unAv4qmt7-LJGUK_gsFBIaHISWJNt4n3yvmAnQNZHE-u"},
    {u":socialdist:", u"igBNi55-TACUi1xQkqMAor-IEXmt8He56K7pDTG5XoTsbM-rVswNzUfC5iwnfrpunWihrg"},
    {u":shelterin:", u"gjC5x98J4BoVSEPfFJaoLtc4tSBGSEdIlfL2FV4iJG9uGNykDP9oJC_QxAuBTJy6dakPxVeC"},
});

} // namespace

// The span points into the constant table, which lasts as long as the program, so a caller may
// hold on to it and no row is copied. Rows come in the order they are written above, whereas the
// hash used for lookups has no defined order.
std::span<const YouTubeBuiltInEmoteCatalog::Entry> YouTubeBuiltInEmoteCatalog::entries()
{
    return youTubeBuiltInEmoteRows;
}

// The match is exact, counting case and both colons: ":oops:" gives its id, while "oops" and
// ":Oops:" give nullopt. Spelling counts as it stands in the table too, so
// ":person-turqouise-waving:" is found and ":person-turquoise-waving:" is not. An unknown
// shortcode is an ordinary miss rather than an error, so the caller must test the result before
// using it.
std::optional<QString> YouTubeBuiltInEmoteCatalog::assetIdFor(const QString &shortcode)
{
    // The first call runs this lambda and pays for building the whole hash; later calls cost one
    // lookup. The language guarantees that a static local is initialised once, with other threads
    // waiting until it is done. The hash is const from then on, so concurrent lookups only read it
    // and need no lock.
    static const QHash<QString, QString> assets = [] {
        QHash<QString, QString> byShortcode;
        // Room for every row is set aside up front, so the hash does not have to grow and rehash
        // while it is filled. The cast is there because std::array counts in an unsigned type and
        // Qt containers in a signed one.
        byShortcode.reserve(static_cast<qsizetype>(youTubeBuiltInEmoteRows.size()));
        // toString() turns the table's text into QString keys and values, matching the type of the
        // parameter, so a lookup needs no conversion of its own.
        for (const auto &row : youTubeBuiltInEmoteRows)
            byShortcode.insert(row.shortcode.toString(), row.assetId.toString());
        return byShortcode;
    }();
    // Searching with an iterator keeps a miss apart from a stored value; value() would answer a
    // miss with a default-constructed string, which the caller could not tell from a real entry by
    // type.
    const auto found = assets.constFind(shortcode);
    if (found == assets.constEnd())
        return std::nullopt;
    // The id is returned by value, so the caller's string stays valid on its own and changing it
    // leaves the shared hash as it was.
    return *found;
}

// The id is used as given, without a table check or any escaping, so pass one that came from
// assetIdFor() or entries(). For the id "abc" the result is the https scheme, the host, and then
// "/abc=s48-c". A shortcode passed by mistake would still give an address, only not one built from
// an asset id.
QString YouTubeBuiltInEmoteCatalog::imageUrlFor(const QString &assetId)
{
    // imageHost has to be a bare host name, since the scheme and the slash are added around it.
    // The suffix is the same for each id and follows it directly. With no '?' before it, it
    // belongs to the last path segment and not to a query.
    return QStringLiteral("https://") + imageHost + QLatin1Char('/') + assetId + QStringLiteral("=s48-c");
}
