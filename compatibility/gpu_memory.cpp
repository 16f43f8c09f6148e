#include "compatibility/gpu_memory.h"

#define VK_NO_PROTOTYPES
#include <vulkan/vulkan.h>

#include <dlfcn.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace tc {

namespace {

struct VulkanDevice {
    quint32 vendorId;
    quint32 deviceId;
    VkPhysicalDeviceType type;
    qint64 largestLocalHeap;
};

// Every physical device the loader's drivers report; empty when there is no loader or no instance.
std::vector<VulkanDevice> enumerateVulkanDevices()
{
    std::vector<VulkanDevice> devices;
    void* loader = ::dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!loader) return devices;
    const auto getInstanceProc = reinterpret_cast<PFN_vkGetInstanceProcAddr>(::dlsym(loader, "vkGetInstanceProcAddr"));
    if (!getInstanceProc) return devices;  // the loader stays loaded: drivers may keep threads of their own
    const auto createInstance = reinterpret_cast<PFN_vkCreateInstance>(getInstanceProc(nullptr, "vkCreateInstance"));
    if (!createInstance) return devices;
    VkApplicationInfo app{};
    app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    app.pApplicationName = "tesmircontrol";
    app.apiVersion = VK_API_VERSION_1_0;
    VkInstanceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pApplicationInfo = &app;
    VkInstance instance = VK_NULL_HANDLE;
    if (createInstance(&info, nullptr, &instance) != VK_SUCCESS || !instance) return devices;
    const auto destroyInstance =
        reinterpret_cast<PFN_vkDestroyInstance>(getInstanceProc(instance, "vkDestroyInstance"));
    const auto enumerate =
        reinterpret_cast<PFN_vkEnumeratePhysicalDevices>(getInstanceProc(instance, "vkEnumeratePhysicalDevices"));
    const auto properties =
        reinterpret_cast<PFN_vkGetPhysicalDeviceProperties>(getInstanceProc(instance, "vkGetPhysicalDeviceProperties"));
    const auto memory = reinterpret_cast<PFN_vkGetPhysicalDeviceMemoryProperties>(
        getInstanceProc(instance, "vkGetPhysicalDeviceMemoryProperties"));
    if (enumerate && properties && memory) {
        uint32_t count = 0;
        if (enumerate(instance, &count, nullptr) == VK_SUCCESS && count > 0 && count < 256) {
            std::vector<VkPhysicalDevice> handles(count);
            const VkResult listed = enumerate(instance, &count, handles.data());
            if (listed == VK_SUCCESS || listed == VK_INCOMPLETE) {
                handles.resize(std::min<std::size_t>(count, handles.size()));
                for (VkPhysicalDevice handle : handles) {
                    VkPhysicalDeviceProperties p{};
                    properties(handle, &p);
                    VkPhysicalDeviceMemoryProperties m{};
                    memory(handle, &m);
                    qint64 largest = 0;
                    for (uint32_t i = 0; i < std::min<uint32_t>(m.memoryHeapCount, VK_MAX_MEMORY_HEAPS); ++i) {
                        if (m.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT)
                            largest = std::max<qint64>(
                                largest, qint64(std::min<VkDeviceSize>(m.memoryHeaps[i].size, VkDeviceSize(1) << 62)));
                    }
                    devices.push_back({p.vendorID, p.deviceID, p.deviceType, largest});
                }
            }
        }
    }
    if (destroyInstance) destroyInstance(instance, nullptr);
    return devices;
}

}  // namespace

GPUMemoryAnswer vulkanGPUMemory(quint32 vendorId, quint32 deviceId)
{
    static std::once_flag once;
    static std::vector<VulkanDevice>* devices = nullptr;
    std::call_once(once, [] { devices = new std::vector<VulkanDevice>(enumerateVulkanDevices()); });
    for (const VulkanDevice& d : *devices) {
        if (d.vendorId != vendorId || d.deviceId != deviceId) continue;
        if (d.type == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU && d.largestLocalHeap > 0)
            return {GPUMemoryAnswer::Kind::own, d.largestLocalHeap};
        if (d.type == VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU) return {GPUMemoryAnswer::Kind::shared, 0};
    }
    return {};
}

}  // namespace tc
